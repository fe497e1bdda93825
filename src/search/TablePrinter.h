#pragma once

#include "core/TableExport.h"

#include <QDateTime>
#include <QString>

class QPrinter;

namespace search {

// Printed pages of the results list and of one client's card. Every page carries
// the title and the date of printing at its top and "Page n of m" at its foot.

struct PrintHeading {
    QString title;
    QDateTime printedAt;
};

// The table as columns across the page (landscape suits wide tables); rows that do
// not fit go on to further pages, each repeating the column captions. Returns the
// number of pages.
int printTable(QPrinter* printer, const core::ExportTable& table, const PrintHeading& heading);

// Label-value lines followed by a long text (the interaction log), flowing over as
// many pages as it needs. Returns the number of pages.
int printCard(QPrinter* printer, const QList<std::pair<QString, QString>>& details, const QString& logTitle,
              const QString& log, const PrintHeading& heading);

} // namespace search
