#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace data {

// Adds one row to one of the program's tables and returns the identifier the database
// numbered it with (0 for a table
// without an auto-numbered key). A text longer than its column allows is refused with TooLongError
// before anything is written.
qint64 insertRow(const QString& table, const QStringList& columns, const QVariantList& values);

} // namespace data
