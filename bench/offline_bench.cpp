// Measures a desk's local copy of a team server's data against psql and sqlite3:
//
//   PGHOST=... PGPORT=... PGUSER=... PGDATABASE=... quorvendale-bench-offline CLIENTS WORK_FOLDER
//
// The server database is filled once from the generated file, as the server benchmark
// fills it. Then, each against a reference run in the same process beside it:
//   - the first copy of every client into a new local copy, made as the program makes it
//     (on the long-work helper's thread, with the longest the window waited meanwhile),
//     against psql's \copy of the same columns to a CSV file plus sqlite3 importing that
//     file into a bare table;
//   - a pull of 1,000 clients changed on the server, against the same pair for those
//     1,000 rows;
//   - a synchronisation of 1,000 clients changed in the copy (and the pull after it),
//     against psql running the 1,000 single-row updates, each in its own transaction;
//   - the results screen's searches on the copy, against the same searches on the
//     single-user database file the server was filled from (every row read, the best
//     of three runs each).
// Each line gives the program's time, the reference's and their ratio.

#include "BenchSupport.h"
#include "DatabaseBuilder.h"
#include "data/clients/ClientResults.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/offline/LocalCopy.h"
#include "data/offline/Synchronise.h"
#include "data/schema/SchemaUpgrade.h"
#include "ui/LongWork.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QWidget>
#include <functional>

namespace {

constexpr int kChanges = 1000;

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(program, arguments);
    if (!input.isEmpty()) {
        tool.write(input);
        tool.closeWriteChannel();
    }
    tool.waitForFinished(-1);
    if (tool.exitCode() != 0)
        qFatal("%s: %s", qPrintable(program), tool.readAllStandardError().constData());
}

// psql's \copy of the rows to a CSV file, then sqlite3 taking that file into a table.
double copyReference(const QDir& work, const QString& where)
{
    const QString csv = work.filePath(QStringLiteral("offline-reference.csv"));
    const QString file = work.filePath(QStringLiteral("offline-reference.sqlite"));
    QFile::remove(file);
    return seconds([&] {
        runTool(QStringLiteral("psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-c"),
                 QStringLiteral("\\copy (select * from ClientDetails %1) to '%2' csv").arg(where, csv)});
        runTool(QStringLiteral("sqlite3"), {file},
                QStringLiteral(".mode csv\n.import '%1' ClientDetails\n").arg(csv).toUtf8());
    });
}

// The 1,000 single-row updates as psql runs them, each its own transaction.
double updateReference(const QList<qint64>& ids)
{
    QByteArray script;
    for (const qint64 id : ids)
        script += QStringLiteral("update ClientDetails set Designation = Designation || '.' where ClientID = %1;\n")
                      .arg(id)
                      .toUtf8();
    return seconds([&] { runTool(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q")}, script); });
}

QList<qint64> someClients(int offset)
{
    QList<qint64> ids;
    data::ConnectionScope connection;
    data::forEachRow(QStringLiteral("select ClientID from ClientDetails order by ClientID limit %1 offset %2")
                         .arg(kChanges)
                         .arg(offset),
                     {}, [&](const data::RowReader& r) { ids << r.value(0).toLongLong(); });
    return ids;
}

QString idList(const QList<qint64>& ids)
{
    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    return texts.join(u',');
}

// Changes made in the copy the way the program's writes make them: the copy's own
// triggers record each one.
void changeInCopy(const QString& copyPath, const QList<qint64>& ids)
{
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-copy"));
        copy.setDatabaseName(copyPath);
        if (!copy.open())
            qFatal("cannot open the copy");
        QSqlQuery q(copy);
        if (!q.exec(QStringLiteral("update ClientDetails set Phone = Phone || '-9', RowVersion = RowVersion + 1 "
                                   "where ClientID in (%1)")
                        .arg(idList(ids))))
            qFatal("%s", qPrintable(q.lastError().text()));
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-copy"));
}

// The first copy as the program makes it: on the long-work helper's thread, with the
// window's event loop turning meanwhile. Returns the seconds it took, and the longest
// wait between two turns of the loop (how long the window could not answer).
std::pair<double, double> firstCopyAsTheWindowMakesIt(const QString& copy)
{
    QWidget window;
    window.show();
    double took = 0;
    const double longestWait = bench::longestWaitDuring([&] {
        took = seconds([&] {
            ui::LongWork work(&window, QStringLiteral("Making this desk's copy of the clients…"),
                              ui::LongWork::Cancellable);
            work.run([&](ui::WorkReport& report) {
                return data::offline::pullFromServer(copy, [&report](qint64 done, qint64 total) {
                    report.setTotal(total);
                    report.advanceTo(done);
                    return !report.cancelled();
                });
            });
        });
    });
    return {took, longestWait};
}

// Every client each filter finds, read through the results screen's statement on the
// database file; the best of three runs each, the first of which warms the file's pages.
// The data source is pointed at the file once: the driver manager may not see a
// second change of its files within the same second.
QList<double> searchSeconds(const QDir& work, const QString& file, const QList<data::SearchFilter>& filters)
{
    bench::pointDataSourceAtFile(work, file);
    QList<double> times;
    for (const data::SearchFilter& filter : filters) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            data::ConnectionScope open;
            qint64 rows = 0;
            best = std::min(best, seconds([&] {
                                data::readClientResults(open, filter, [&](const data::ClientResultTexts&) { ++rows; });
                            }));
        }
        times << best;
    }
    return times;
}

QString line(const QString& what, double program, double reference)
{
    return QStringLiteral("| %1 | %2 s | %3 s | %4× |\n")
        .arg(what)
        .arg(program, 0, 'f', 3)
        .arg(reference, 0, 'f', 3)
        .arg(program / reference, 0, 'f', 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    data::useProgramSchema();
    QTextStream out(stdout);
    const std::optional<bench::ServerRun> run =
        bench::startServerRun(application.arguments(), QStringLiteral("quorvendale-bench-offline"));
    if (!run)
        return 2;
    const int clients = run->clients;
    const QDir& work = run->work;
    const QString copy = work.filePath(QStringLiteral("offline-copy-%1.sqlite").arg(clients));
    data::offline::resetLocalCopy(copy);

    out << "| " << clients << " clients | Program | Reference | Ratio |\n|---|---:|---:|---:|\n";
    const auto [first, longestWait] = firstCopyAsTheWindowMakesIt(copy);
    out << line(QStringLiteral("first copy (reference: psql \\copy + sqlite3 .import)"), first,
                copyReference(work, {}));
    out << QStringLiteral("| longest wait of the window during the first copy | %1 s | | |\n")
               .arg(longestWait, 0, 'f', 3);
    out.flush();

    const QList<qint64> changedThere = someClients(0);
    {
        data::ConnectionScope connection;
        data::execute(QStringLiteral("update ClientDetails set Email = Email || '.' where ClientID in (%1)")
                          .arg(idList(changedThere)));
    }
    const double pull = seconds([&] { data::offline::pullFromServer(copy, {}); });
    out << line(QStringLiteral("pull of %1 changed clients (same reference, those rows)").arg(kChanges), pull,
                copyReference(work, QStringLiteral("where ClientID in (%1)").arg(idList(changedThere))));
    out.flush();

    const QList<qint64> changedHere = someClients(kChanges);
    changeInCopy(copy, changedHere);
    data::offline::SyncDecisions decisions;
    decisions.resolveConflicts = [](const std::vector<data::offline::FieldConflict>& asked) {
        return std::vector<data::offline::Resolution>(asked.size(), data::offline::Resolution::KeepMine);
    };
    data::offline::SyncOutcome outcome;
    const double sync = seconds([&] { outcome = data::offline::synchronise(copy, decisions, {}); });
    if (outcome.changesSent != kChanges)
        qFatal("sent %lld changes, not %d", outcome.changesSent, kChanges);
    out << line(
        QStringLiteral("synchronisation of %1 clients changed offline (reference: psql, %1 updates)").arg(kChanges),
        sync, updateReference(changedHere));
    out.flush();

    using data::SearchField;
    using data::SearchMatch;
    const QString file = bench::generatedDatabase(work, clients);
    const QList<std::pair<QString, data::SearchFilter>> searches = {
        {QStringLiteral("all clients"), {}},
        {QStringLiteral("company prefix \"Acme\""),
         {{{SearchField::Company, SearchMatch::Prefix, {QStringLiteral("Acme")}}}}},
        {QStringLiteral("comments containing \"references\""),
         {{{SearchField::Comments, SearchMatch::Contains, {QStringLiteral("references")}}}}},
    };
    QList<data::SearchFilter> filters;
    for (const auto& search : searches)
        filters << search.second;
    const QList<double> onCopy = searchSeconds(work, copy, filters);
    const QList<double> onFile = searchSeconds(work, file, filters);
    for (qsizetype i = 0; i < searches.size(); ++i)
        out << line(
            QStringLiteral("search on the copy, %1 (reference: the same search on the file)").arg(searches.at(i).first),
            onCopy.at(i), onFile.at(i));
    return 0;
}
