// Measures the results screen's load the way bench/screen-reader.sh runs it twice:
// once plainly (offscreen) and once on a display with the accessibility bridge on and
// a screen reader's client listening.
//
//   quorvendale-bench-screenreader CLIENTS WORK_FOLDER LABEL
//
// For each search it prints one table row: LABEL, the time from pressing "Search" to
// the first rows painted, to the grid holding every row, the longest wait between two
// turns of the event loop during the load, and the rows. With QV_BENCH_READER_READY
// naming a file, each search waits until that file exists: the screen reader's client
// creates it once it listens. With QV_BENCH_READER_LOG naming a file, the moment of
// each press of "Search" is added to it (steady clock, in nanoseconds), for the client
// to time the first row it reads through the bus.

#include "BenchSupport.h"
#include "data/schema/SchemaUpgrade.h"
#include "search/frmResults.h"
#include "search/frmSearch.h"
#include "ui/Grid.h"
#include "ui/Screens.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <chrono>
#include <functional>

namespace {

struct Search {
    QString name;
    QString company;
};

// The longest wait between two turns of the event loop while `running` holds, in
// seconds. A timer asks every 5 ms (a busy loop would take a core from the work).
double longestGapWhile(const std::function<bool()>& running)
{
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 longest = 0;
    QEventLoop loop;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    turn.setInterval(5);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, sinceTurn.nsecsElapsed());
        sinceTurn.restart();
        if (!running())
            loop.quit();
    });
    turn.start();
    loop.exec();
    return longest / 1e9;
}

// Lets the window answer for a while: the bridge and the screen reader's client talk
// over the bus meanwhile.
void answerFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void waitForReader()
{
    const QString ready = qEnvironmentVariable("QV_BENCH_READER_READY");
    if (ready.isEmpty())
        return;
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(ready)) {
        if (waited.elapsed() > 120000)
            qFatal("no screen reader's client came within two minutes");
        answerFor(50);
    }
}

// The client reads the clock the same way (CLOCK_MONOTONIC).
void notePress(const QString& search)
{
    const QString log = qEnvironmentVariable("QV_BENCH_READER_LOG");
    if (log.isEmpty())
        return;
    QFile file(log);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        qFatal("cannot write %s", qPrintable(log));
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    file.write(QStringLiteral("pressed %1 %2\n")
                   .arg(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())
                   .arg(search)
                   .toUtf8());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    data::useProgramSchema();
    QTextStream out(stdout);
    const QStringList args = application.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: quorvendale-bench-screenreader CLIENTS WORK_FOLDER LABEL\n";
        return 2;
    }
    const int clients = args.at(1).toInt();
    QDir work(args.at(2));
    work.mkpath(QStringLiteral("."));
    const QString label = args.at(3);
    const QString databaseFile = bench::generatedDatabase(work, clients);
    bench::pointDataSourceAtFile(work, databaseFile);
    bench::ProgramWindow window;
    waitForReader();
    answerFor(500);
    QTextStream(stderr) << label << ": accessibility " << (QAccessible::isActive() ? "on" : "off") << '\n';

    const QList<Search> searches = {{QStringLiteral("all clients"), {}},
                                    {QStringLiteral("company prefix \"Acme\""), QStringLiteral("Acme")}};
    for (const Search& search : searches) {
        ui::Screens::close(ui::Screen::Results);
        ui::Screens::close(ui::Screen::Search);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* screen = qobject_cast<search::frmSearch*>(ui::Screens::show(ui::Screen::Search));
        screen->txtCompany()->setText(search.company);
        answerFor(500); // the client has read the new screen

        notePress(search.name);
        QElapsedTimer timer;
        timer.start();
        screen->cmdFindresult()->click();
        QCoreApplication::processEvents(); // the grid painted with its first rows
        const double firstRows = timer.nsecsElapsed() / 1e9;
        auto* results = ui::Screens::find<search::frmResults>(ui::Screen::Results);
        const double loadGap = longestGapWhile([results] { return results->isLoading(); });
        const double fullLoad = timer.nsecsElapsed() / 1e9;
        out << QStringLiteral("| %1 | %2 | %3 s | %4 s | %5 s | %6 |\n")
                   .arg(label, search.name)
                   .arg(firstRows, 0, 'f', 3)
                   .arg(fullLoad, 0, 'f', 3)
                   .arg(loadGap, 0, 'f', 3)
                   .arg(results->grid()->rows() - 1);
        out.flush();
        // The client reads the results before the next search (QV_BENCH_HOLD_MS holds them
        // longer, for a look through the bus by hand).
        answerFor(1000 + qEnvironmentVariableIntValue("QV_BENCH_HOLD_MS"));
    }
    ui::Screens::closeAll();
    return 0;
}
