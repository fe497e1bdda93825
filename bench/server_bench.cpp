// Measures the results screen on a PostgreSQL server against psql:
//
//   PGHOST=... PGPORT=... PGUSER=... PGDATABASE=... quorvendale-bench-server CLIENTS WORK_FOLDER
//
// The server and database come from libpq's own variables, which psql reads too. An
// empty database is filled once: the generated single-user file
// WORK_FOLDER/clients-CLIENTS.mdb (made once, as the other benchmarks make it) is
// moved onto it the way quorvendale-initdb --copy-from does. For each search it
// prints one table row: the time from pressing "Search" to the first rows painted and
// to the grid holding every row, the longest the window's thread did not answer
// meanwhile, psql's time for the same statement with the same values printing every
// row to /dev/null (from its start to its exit), the same less what starting and
// connecting cost psql (its time for a bare "select 1"; the program keeps its
// connection open), the ratios of the full load to both, the rows and the machine's
// load; then the server's plan for each search. Each time is the median of
// three runs after one unmeasured run of each side.

#include "BenchSupport.h"
#include "DatabaseBuilder.h"
#include "app/ScreenCatalog.h"
#include "data/clients/ClientResults.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/NativePostgres.h"
#include "data/engine/Sql.h"
#include "data/schema/SchemaUpgrade.h"
#include "search/ResultsWindows.h"
#include "search/frmResults.h"
#include "search/frmSearch.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <limits>

namespace {

struct Search {
    QString name;
    QString company;
    QString comments;
};

struct Timing {
    double firstRows = 0;
    double fullLoad = 0;
    double longestGap = 0;
    int rows = 0;
};

// psql runs the results screen's statement, prepared with the same values, and prints
// every row unaligned (its cheapest output) to /dev/null; `explain` shows the plan.
QStringList psqlArguments(const data::BoundSql& statement, bool explain)
{
    QStringList values;
    for (const QVariant& value : statement.values)
        values << u'\'' + value.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    const QString execute =
        QStringLiteral("EXECUTE results") + (values.isEmpty() ? QString() : u'(' + values.join(u',') + u')');
    return {QStringLiteral("-X"), QStringLiteral("-q"),
            QStringLiteral("-A"), QStringLiteral("-t"),
            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-c"), QStringLiteral("PREPARE results AS ") + data::numberedPlaceholders(statement.text),
            QStringLiteral("-c"), explain ? QStringLiteral("EXPLAIN (COSTS OFF) ") + execute : execute};
}

double psqlSeconds(const QStringList& arguments)
{
    QProcess psql;
    psql.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    psql.start(QStringLiteral("psql"), arguments);
    psql.waitForFinished(-1);
    if (psql.exitCode() != 0)
        qFatal("psql: %s", psql.readAllStandardError().constData());
    return timer.nsecsElapsed() / 1e9;
}

QString plan(const data::BoundSql& statement)
{
    QProcess psql;
    psql.start(QStringLiteral("psql"), psqlArguments(statement, true));
    psql.waitForFinished(-1);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(psql.readAllStandardOutput()).split(u'\n')) {
        if (line.contains(QLatin1String("clientdetails"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("Index"), Qt::CaseInsensitive) || line.contains(QLatin1String("Cond:")) ||
            line.contains(QLatin1String("Filter:")))
            lines << line.trimmed();
    }
    return lines.join(QStringLiteral("; "));
}

// Lets the event loop turn until `running` no longer holds.
void waitWhile(const std::function<bool()>& running)
{
    while (running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

Timing runSearch(const Search& search)
{
    ui::Screens::close(ui::Screen::Results);
    ui::Screens::close(ui::Screen::Search);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    auto* screen = qobject_cast<search::frmSearch*>(ui::Screens::show(ui::Screen::Search));
    screen->txtCompany()->setText(search.company);
    screen->txtComments()->setText(search.comments);
    QCoreApplication::processEvents();

    Timing timing;
    search::frmResults* results = nullptr;
    // How long the window could not answer, from the click to the last row.
    timing.longestGap = bench::longestWaitDuring([&] {
        QElapsedTimer timer;
        timer.start();
        screen->cmdFindresult()->click();
        results = ui::Screens::find<search::frmResults>(ui::Screen::Results);
        waitWhile([results] { return results->isLoading() && results->grid()->rows() <= 1; });
        QCoreApplication::processEvents(); // the grid painted with its first rows
        timing.firstRows = timer.nsecsElapsed() / 1e9;
        waitWhile([results] { return results->isLoading(); });
        QCoreApplication::processEvents();
        timing.fullLoad = timer.nsecsElapsed() / 1e9;
    });
    timing.rows = results->grid()->rows() - 1;
    return timing;
}

template <typename T> T median(std::vector<T> values, const std::function<double(const T&)>& key)
{
    std::sort(values.begin(), values.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    data::useProgramSchema();
    QTextStream out(stdout);
    const std::optional<bench::ServerRun> run =
        bench::startServerRun(application.arguments(), QStringLiteral("quorvendale-bench-server"));
    if (!run)
        return 2;
    const int clients = run->clients;
    bench::ProgramWindow window;
    // Every row loaded, as measured here; quorvendale-bench-grid measures large results
    // read a window at a time.
    search::setWindowedResultsFrom(std::numeric_limits<qint64>::max());

    const QList<Search> searches = {
        {QStringLiteral("all clients"), {}, {}},
        {QStringLiteral("company prefix \"Acme\""), QStringLiteral("Acme"), {}},
        {QStringLiteral("company prefix \"Acme Zenith\""), QStringLiteral("Acme Zenith"), {}},
        {QStringLiteral("comments containing \"references\""), {}, QStringLiteral("references")},
        {QStringLiteral("comments containing \"05 Mar 2009\""), {}, QStringLiteral("05 Mar 2009")}};
    std::vector<double> connecting;
    for (int run = 0; run < 3; ++run)
        connecting.push_back(
            psqlSeconds({QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                         QStringLiteral("-c"), QStringLiteral("select 1")}));
    const double connect = median<double>(connecting, [](const double& t) { return t; });
    QStringList plans;
    for (const Search& search : searches) {
        runSearch(search); // warms the server's cache and the connection
        const data::BoundSql statement =
            data::clientResultsStatement(ui::Screens::find<search::frmResults>(ui::Screen::Results)->filter());
        const QStringList arguments = psqlArguments(statement, false);
        psqlSeconds(arguments);
        std::vector<Timing> program;
        std::vector<double> reference;
        const double loadBefore = bench::loadAverage();
        for (int run = 0; run < 3; ++run) {
            program.push_back(runSearch(search));
            reference.push_back(psqlSeconds(arguments));
        }
        const Timing typical = median<Timing>(program, [](const Timing& t) { return t.fullLoad; });
        const double psql = median<double>(reference, [](const double& t) { return t; });
        const double psqlWork = std::max(psql - connect, 0.001);
        const Timing firstRows = median<Timing>(program, [](const Timing& t) { return t.firstRows; });
        const Timing gap = median<Timing>(program, [](const Timing& t) { return t.longestGap; });
        out << QStringLiteral("| %1 | %2 | %3 s | %4 s | %12 s | %5 s | %6 s | %7× | %8× | %9 | %10–%11 |\n")
                   .arg(clients)
                   .arg(search.name)
                   .arg(firstRows.firstRows, 0, 'f', 3)
                   .arg(typical.fullLoad, 0, 'f', 3)
                   .arg(psql, 0, 'f', 3)
                   .arg(psqlWork, 0, 'f', 3)
                   .arg(typical.fullLoad / psql, 0, 'f', 2)
                   .arg(typical.fullLoad / psqlWork, 0, 'f', 2)
                   .arg(typical.rows)
                   .arg(loadBefore, 0, 'f', 1)
                   .arg(bench::loadAverage(), 0, 'f', 1)
                   .arg(gap.longestGap, 0, 'f', 3);
        out.flush();
        plans << search.name + QStringLiteral(": ") + plan(statement);
    }
    out << QStringLiteral("psql starting, connecting and running \"select 1\": %1 s\n").arg(connect, 0, 'f', 3);
    for (const QString& line : plans)
        out << line << '\n';
    ui::Screens::closeAll();
    return 0;
}
