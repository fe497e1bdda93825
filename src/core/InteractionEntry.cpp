/*
 * Builds the log block and the updated grid cells for a newly recorded interaction. The follow-up
 * date and time pass through the shared formatters before reaching InteractionLog's block
 * builders.
 */
#include "core/InteractionEntry.h"

#include "core/Formats.h"

namespace core {

QString interactionBlock(const LogStamp& stamp, const QString& status, const std::optional<QDate>& followUpOn,
                         const std::optional<QTime>& followUpTime, const QString& comment)
{
    const QString date = core::formatDayMonthName(followUpOn);
    const QString time = core::formatPaddedTime(followUpTime);
    // Only an empty comment selects the event block; a comment of spaces alone still produces a
    // comment block.
    if (comment.isEmpty())
        return eventBlock(stamp, status, date, time);
    return commentBlock(stamp, status, date, time, comment);
}

GridCells gridCellsAfterInteraction(const RecordedInteraction& recorded)
{
    return {
        {ResultColumn::FollowUpOn, core::formatDayFirst(recorded.followUpOn)},
        {ResultColumn::LastModifiedOn, core::formatDayFirst(recorded.dateOfChange)},
        {ResultColumn::FollowUpTime, core::formatShortTime(recorded.followUpTime)},
        {ResultColumn::Status, recorded.statusText},
    };
}

} // namespace core
