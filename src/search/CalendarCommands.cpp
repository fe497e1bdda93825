/*
 * Exports follow-ups as an iCalendar file. exportFollowUpsCommand asks for a path and makes sure
 * it ends in ".ics", then passes it to exportFollowUpsTo. That function runs the export as long
 * work that cannot be cancelled, then shows either the write failure or the number of events
 * written. recentAndComingFollowUps builds a filter that starts kCalendarPastDays before today.
 */
#include "search/CalendarCommands.h"

#include "core/Clock.h"
#include "core/FollowUpCalendar.h"
#include "data/followups/CalendarFollowUps.h"
#include "ui/Failures.h"
#include "ui/LongWork.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFileDialog>

namespace search {

data::SearchFilter recentAndComingFollowUps()
{
    return data::followUpsFromFilter(core::Clock::today().addDays(-kCalendarPastDays));
}

bool exportFollowUpsTo(QWidget* parent, const data::SearchFilter& filter, const QString& path)
{
    core::CalendarExport outcome;
    // The moment is taken once, before the work starts, so every event in the file carries the
    // same stamp.
    const QDateTime stamp = core::Clock::now();
    const bool read = ui::runReportingFailures(parent, [&] {
        ui::LongWork work(parent, QStringLiteral("Exporting follow-ups…"), ui::LongWork::NotCancellable);
        outcome = work.run([&](ui::WorkReport&) { return core::exportFollowUps(filter, path, stamp); });
    });
    // A false result means the work did not finish, so no outcome is read and no success message
    // follows.
    if (!read)
        return false;
    // A file that cannot be written comes back in outcome instead of as an exception, so it is
    // reported here with a hint to pick another folder.
    if (!outcome.failure.isEmpty()) {
        ui::MessageBox::error(parent,
                              QStringLiteral("The calendar file could not be written. Choose another folder.\n\n") +
                                  outcome.failure);
        return false;
    }
    ui::MessageBox::show(parent, QStringLiteral("%1 follow-ups were exported to %2. Export again to the same file to "
                                                "update them in your calendar.")
                                     .arg(outcome.events)
                                     .arg(QDir::toNativeSeparators(path)));
    return true;
}

void exportFollowUpsCommand(QWidget* parent, const data::SearchFilter& filter)
{
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export Follow-ups"), core::calendarFileName(),
                                                QStringLiteral("iCalendar file (*.ics)"));
    if (path.isEmpty())
        return;
    // For example, "calls" becomes "calls.ics", while "Calls.ICS" is kept as it is.
    if (!path.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive))
        path += QStringLiteral(".ics");
    exportFollowUpsTo(parent, filter, path);
}

} // namespace search
