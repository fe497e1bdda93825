#pragma once

#include "core/InteractionLog.h"
#include "core/ResultColumns.h"
#include "data/clients/ClientUpdates.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace core {

// Saved when no status or no city is chosen.
constexpr qint16 kDefaultStatusId = 1;
constexpr qint16 kDefaultCityId = 20;

// What the details panel holds when Update Details is pressed.
struct PanelValues {
    qint64 clientId = 0;
    qint64 shownVersion = 0; // the row's version when the grid read it
    QString clientName;
    QString designation;
    QString company;
    QString companyType;
    QString companySize;
    QString email;
    QString phone;
    QString companyDescription;
    QString statusText;  // empty when no status is chosen
    qint16 statusId = 0; // 0 when no status is chosen
    qint16 cityId = 0;   // 0 when no city is chosen
    std::optional<QDate> followUpOn;
    std::optional<QTime> followUpTime;
};

// The text boxes whose typed changes go straight into the grid row.
struct BoxColumn {
    const char* box;
    int column;
};
const std::vector<BoxColumn>& typedChangeColumns();

// The follow-up date held when editing started, kept as text; empty for none.
QString followUpAtEditText(const std::optional<QDate>& followUpOn);

// Only a changed follow-up date is logged; status, time and other fields are not.
bool followUpChangeDue(const std::optional<QDate>& followUpOn, const QString& followUpAtEdit);

// The follow-up change block for this save, or the empty text when none is due.
QString updateLogBlock(const LogStamp& stamp, const PanelValues& panel, const QString& followUpAtEdit);

// Every shown text is stored as it stands, an emptied field included.
data::ClientDetailsUpdate detailsUpdate(const PanelValues& panel, const QDate& today);

// The grid cells a save rewrites, in the grid's own formats.
GridCells gridCellsAfterUpdate(const PanelValues& panel, const QDate& today);

} // namespace core
