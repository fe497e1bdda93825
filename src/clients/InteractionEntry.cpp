/*
 * Turns one recorded interaction into text: a log block with the follow-up date and time
 * formatted, and the results-grid cells that change, each keyed by its column.
 */
#include "clients/InteractionEntry.h"

#include "ui/Formats.h"

namespace clients {

QString interactionBlock(const LogStamp& stamp, const QString& status, const std::optional<QDate>& followUpOn,
                         const std::optional<QTime>& followUpTime, const QString& comment)
{
    const QString date = ui::formatDayMonthName(followUpOn);
    const QString time = ui::formatPaddedTime(followUpTime);
    // An empty comment picks the shorter event block; any other text, even spaces alone, goes into
    // a comment block.
    if (comment.isEmpty())
        return eventBlock(stamp, status, date, time);
    return commentBlock(stamp, status, date, time, comment);
}

GridCells gridCellsAfterInteraction(const RecordedInteraction& recorded)
{
    return {
        {ResultColumn::FollowUpOn, ui::formatDayFirst(recorded.followUpOn)},
        {ResultColumn::LastModifiedOn, ui::formatDayFirst(recorded.dateOfChange)},
        {ResultColumn::FollowUpTime, ui::formatShortTime(recorded.followUpTime)},
        {ResultColumn::Status, recorded.statusText},
    };
}

} // namespace clients
