// Measures the results grid of a large result on a PostgreSQL server, read a window at
// a time, against psql reading the same windows, and against the same result held
// whole on the desk:
//
//   PGHOST=... PGPORT=... PGUSER=... PGDATABASE=... quorvendale-bench-grid CLIENTS WORK_FOLDER
//
// The server database is filled as quorvendale-bench-server fills it. For "all
// clients" it prints the time from opening the results to the first rows painted, the
// count arriving, a header sort by company painted, a jump to the last row painted
// (in identifier order and after the sort), and the growth of the desk's resident
// memory over all of it; then the same search held whole (every row read, the grid
// sorting in memory) with its load time and memory. psql runs the statement of each
// window (prepared, with the same values, printing to /dev/null) and the whole result;
// its start and connection (a bare "select 1") is taken off. Each time is the median of
// three runs.

#include "BenchSupport.h"
#include "data/clients/ClientResults.h"
#include "data/clients/ClientResultsWindow.h"
#include "data/engine/NativePostgres.h"
#include "data/schema/SchemaUpgrade.h"
#include "search/ResultsWindows.h"
#include "search/frmResults.h"
#include "ui/Grid.h"
#include "ui/GridModel.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <limits>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double psqlSeconds(const data::BoundSql& statement)
{
    QStringList values;
    for (const QVariant& value : statement.values)
        values << u'\'' + value.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    const QString execute =
        QStringLiteral("EXECUTE s") + (values.isEmpty() ? QString() : u'(' + values.join(u',') + u')');
    QProcess psql;
    psql.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                QStringLiteral("PREPARE s AS ") + data::numberedPlaceholders(statement.text), QStringLiteral("-c"),
                execute});
    psql.waitForFinished(-1);
    if (psql.exitCode() != 0)
        qFatal("psql: %s", psql.readAllStandardError().constData());
    return timer.nsecsElapsed() / 1e9;
}

double psqlMedian(const data::BoundSql& statement)
{
    psqlSeconds(statement);
    return median({psqlSeconds(statement), psqlSeconds(statement), psqlSeconds(statement)});
}

// Seconds until the work is done and the grid painted with what it then shows.
double paintedAfter(search::frmResults* results, const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    QCoreApplication::processEvents();
    results->grid()->viewport()->repaint();
    return timer.nsecsElapsed() / 1e9;
}

void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

struct Windowed {
    double firstRows = 0;
    double counted = 0;
    double endById = 0;
    double sort = 0;
    double endSorted = 0;
    double memoryMb = 0;
    qint64 rows = 0;
};

Windowed runWindowed()
{
    ui::Screens::close(ui::Screen::Results);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const qint64 before = bench::statusKb("VmRSS:");
    Windowed w;
    QElapsedTimer sinceSearch;
    sinceSearch.start();
    QElapsedTimer timer;
    timer.start();
    search::frmResults* results = search::showResults({});
    QCoreApplication::processEvents();
    results->grid()->viewport()->repaint();
    w.firstRows = timer.nsecsElapsed() / 1e9;
    if (!results->windows()->isActive())
        qFatal("the result was not shown a window at a time");
    waitUntil([results] { return results->windows()->counted(); });
    w.counted = sinceSearch.nsecsElapsed() / 1e9;
    w.rows = results->windows()->clients();
    w.endById = paintedAfter(results, [results] { results->grid()->scrollToBottom(); });
    results->grid()->scrollToTop();
    QCoreApplication::processEvents();
    w.sort = paintedAfter(results, [results] { emit results->grid()->cellClicked(0, data::ResultColumn::Company); });
    w.endSorted = paintedAfter(results, [results] { results->grid()->scrollToBottom(); });
    w.memoryMb = (bench::statusKb("VmRSS:") - before) / 1024.0;
    return w;
}

struct Whole {
    double firstRows = 0;
    double fullLoad = 0;
    double sort = 0;
    double memoryMb = 0;
};

Whole runWhole()
{
    ui::Screens::close(ui::Screen::Results);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const qint64 before = bench::statusKb("VmRSS:");
    Whole h;
    QElapsedTimer timer;
    timer.start();
    search::frmResults* results = search::showResults({});
    QCoreApplication::processEvents();
    results->grid()->viewport()->repaint();
    h.firstRows = timer.nsecsElapsed() / 1e9;
    waitUntil([results] { return !results->isLoading(); });
    h.fullLoad = timer.nsecsElapsed() / 1e9;
    h.sort = paintedAfter(results, [results] { emit results->grid()->cellClicked(0, data::ResultColumn::Company); });
    h.memoryMb = (bench::statusKb("VmRSS:") - before) / 1024.0;
    return h;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    data::useProgramSchema();
    QTextStream out(stdout);
    const std::optional<bench::ServerRun> run =
        bench::startServerRun(application.arguments(), QStringLiteral("quorvendale-bench-grid"));
    if (!run)
        return 2;
    const int clients = run->clients;
    bench::ProgramWindow window;
    const double loadBefore = bench::loadAverage();

    // The windowed runs first: the memory a whole load took is seldom given back.
    runWindowed();
    std::vector<Windowed> windowed;
    for (int run = 0; run < 3; ++run)
        windowed.push_back(runWindowed());
    const auto pick = [&](double Windowed::*field) {
        std::vector<double> values;
        for (const Windowed& w : windowed)
            values.push_back(w.*field);
        return median(values);
    };

    const int rowsPerWindow = ui::GridModel::rowsPerWindow();
    const data::SearchFilter all;
    const double connect = psqlMedian({QStringLiteral("select 1"), {}});
    const auto lessConnecting = [connect](double seconds) {
        return std::max(seconds - connect, 0.001);
    };
    const double psqlFirst = lessConnecting(psqlMedian(data::clientResultsWindowStatement(all, {}, 0, rowsPerWindow)));
    const double psqlEnd = lessConnecting(
        psqlMedian(data::clientResultsWindowStatement(all, {data::ResultColumn::ClientId, true}, 0, rowsPerWindow)));
    const double psqlSort = lessConnecting(
        psqlMedian(data::clientResultsWindowStatement(all, {data::ResultColumn::Company, false}, 0, rowsPerWindow)));
    const double psqlEndSorted = lessConnecting(
        psqlMedian(data::clientResultsWindowStatement(all, {data::ResultColumn::Company, true}, 0, rowsPerWindow)));
    const double psqlWhole = lessConnecting(psqlMedian(data::clientResultsStatement(all)));

    search::setWindowedResultsFrom(std::numeric_limits<qint64>::max());
    runWhole();
    std::vector<Whole> whole;
    for (int run = 0; run < 3; ++run)
        whole.push_back(runWhole());
    const auto pickWhole = [&](double Whole::*field) {
        std::vector<double> values;
        for (const Whole& h : whole)
            values.push_back(h.*field);
        return median(values);
    };

    const auto row = [&](const QString& what, double program, double psql) {
        out << QStringLiteral("| %1 | %2 s | %3 s | %4× |\n")
                   .arg(what)
                   .arg(program, 0, 'f', 3)
                   .arg(psql, 0, 'f', 3)
                   .arg(program / psql, 0, 'f', 1);
    };
    out << QStringLiteral("%1 clients (%2 counted), windows of %3 rows, load average %4–%5\n\n")
               .arg(clients)
               .arg(windowed.front().rows)
               .arg(rowsPerWindow)
               .arg(loadBefore, 0, 'f', 1)
               .arg(bench::loadAverage(), 0, 'f', 1);
    out << "| Windowed grid | Program | psql (less connecting) | Ratio |\n|---|---:|---:|---:|\n";
    row(QStringLiteral("first rows painted"), pick(&Windowed::firstRows), psqlFirst);
    row(QStringLiteral("jump to the last row"), pick(&Windowed::endById), psqlEnd);
    row(QStringLiteral("header sort by company"), pick(&Windowed::sort), psqlSort);
    row(QStringLiteral("jump to the last row, sorted"), pick(&Windowed::endSorted), psqlEndSorted);
    out << QStringLiteral("| exact count shown | %1 s | | |\n").arg(pick(&Windowed::counted), 0, 'f', 3);
    out << QStringLiteral("| desk memory growth (RSS) | %1 MB | | |\n\n").arg(pick(&Windowed::memoryMb), 0, 'f', 1);
    out << "| Held whole | Program | psql (less connecting) | Ratio |\n|---|---:|---:|---:|\n";
    out << QStringLiteral("| first rows painted | %1 s | | |\n").arg(pickWhole(&Whole::firstRows), 0, 'f', 3);
    row(QStringLiteral("every row loaded"), pickWhole(&Whole::fullLoad), psqlWhole);
    out << QStringLiteral("| header sort by company (in memory) | %1 s | | |\n")
               .arg(pickWhole(&Whole::sort), 0, 'f', 3);
    out << QStringLiteral("| desk memory growth (RSS) | %1 MB | | |\n").arg(pickWhole(&Whole::memoryMb), 0, 'f', 1);
    out << QStringLiteral("peak resident memory: %1 MB\n").arg(bench::statusKb("VmHWM:") / 1024.0, 0, 'f', 0);
    ui::Screens::closeAll();
    return 0;
}
