#pragma once

#include "core/InteractionLog.h"
#include "core/ResultColumns.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace core {

// The client a new interaction is recorded for, as the results screen shows it.
struct InteractionTarget {
    qint64 clientId = 0;
    std::optional<QDate> followUpOn;
    std::optional<QTime> followUpTime;
    QString statusText;
};

// What was stored, for the results screen to show without a new search.
struct RecordedInteraction {
    qint64 clientId = 0;
    QString statusText;
    qint16 statusId = 0;
    std::optional<QDate> followUpOn;
    std::optional<QTime> followUpTime; // none: the stored time was left alone
    QString log;                       // the whole log as stored, new block on top
    QDate dateOfChange;
    // The row's version just before and after the interaction was stored.
    qint64 versionBefore = 0;
    qint64 version = 0;
};

// A comment block when a comment was typed, otherwise an event block; a missing
// follow-up date or time shows as the empty text.
QString interactionBlock(const LogStamp& stamp, const QString& status, const std::optional<QDate>& followUpOn,
                         const std::optional<QTime>& followUpTime, const QString& comment);

// The grid cells of the client's row after the interaction, in the grid's formats.
GridCells gridCellsAfterInteraction(const RecordedInteraction& recorded);

} // namespace core
