// Measures the follow-ups calendar export on one generated database:
//
//   quorvendale-bench-calendar CLIENTS WORK_FOLDER
//
// The database WORK_FOLDER/clients-CLIENTS.mdb is generated once and reused (the other
// benchmarks make the same files); every generated client has a follow-up with a time
// of day and a log of a few blocks. Figures, each the best of five runs: the whole
// export as the program runs it (read the follow-ups, build the calendar with libical,
// write the file), and each of the three steps alone.
// Prints markdown table rows.

#include "BenchSupport.h"
#include "core/Clock.h"
#include "core/FollowUpCalendar.h"
#include "data/engine/Connection.h"
#include "data/followups/CalendarFollowUps.h"
#include "data/schema/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

constexpr int kRuns = 5;

double bestSeconds(const std::function<void()>& work)
{
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    data::useProgramSchema();
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: quorvendale-bench-calendar CLIENTS WORK_FOLDER\n";
        return 2;
    }
    const int clients = args.at(1).toInt();
    QDir work(args.at(2));
    work.mkpath(QStringLiteral("."));
    bench::pointDataSourceAtFile(work, bench::generatedDatabase(work, clients));
    const QString path = work.absoluteFilePath(core::calendarFileName());
    const data::SearchFilter every;

    std::vector<data::FollowUpEvent> events;
    const double read = bestSeconds([&] {
        data::ConnectionScope connection;
        events = data::readFollowUpEvents(connection, every);
    });
    QByteArray calendar;
    const double build = bestSeconds([&] { calendar = core::buildFollowUpCalendar(events, core::Clock::now()); });
    const double write = bestSeconds([&] { core::writeCalendarFile(path, calendar); });
    core::CalendarExport outcome;
    const double whole = bestSeconds([&] { outcome = core::exportFollowUps(every, path, core::Clock::now()); });
    if (!outcome.failure.isEmpty()) {
        QTextStream(stderr) << outcome.failure << '\n';
        return 1;
    }
    QTextStream out(stdout);
    out << "| Follow-ups | Whole export | Read | Build (libical) | Write | File size "
           "|\n|---:|---:|---:|---:|---:|---:|\n";
    out << QStringLiteral("| %1 | %2 s | %3 s | %4 s | %5 s | %6 MB |\n")
               .arg(outcome.events)
               .arg(whole, 0, 'f', 3)
               .arg(read, 0, 'f', 3)
               .arg(build, 0, 'f', 3)
               .arg(write, 0, 'f', 3)
               .arg(static_cast<double>(QFileInfo(path).size()) / 1e6, 0, 'f', 1);
    return 0;
}
