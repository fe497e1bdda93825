// Measures the results screen against the sqlite3 command-line tool on one
// generated database:
//
//   quorvendale-bench-results CLIENTS WORK_FOLDER
//
// The database WORK_FOLDER/clients-CLIENTS.mdb is generated once and reused. For
// each search it prints one table row: the time from pressing "Search" to the first
// rows painted and to the grid holding every row, the sqlite3 tool's time for the
// same statement printing its rows to /dev/null, the longest event-loop gap during
// the load, the rows, the results' text size and the memory they took. Then a row of
// sort, edit and delete figures on the whole result, and the status counts against
// one GROUP BY in the sqlite3 tool.

#include "BenchSupport.h"
#include "app/ScreenCatalog.h"
#include "data/clients/ClientResults.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/lists/StatusTable.h"
#include "data/schema/SchemaUpgrade.h"
#include "search/DetailsPanel.h"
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
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>
#include <functional>
#include <malloc.h>

namespace {

struct Search {
    QString name;
    QString company;
    QString comments;
};

// The sqlite3 tool runs the very statement of the results screen with the same
// bound values and prints every row to /dev/null.
double sqliteSeconds(const QString& databaseFile, const data::SearchFilter& filter)
{
    const data::BoundSql statement = data::clientResultsStatement(filter);
    QStringList args{databaseFile};
    for (qsizetype i = 0; i < statement.values.size(); ++i) {
        QString value = statement.values.at(i).toString();
        value.replace(u'\'', QStringLiteral("''"));
        args << QStringLiteral(".param set ?%1 '%2'").arg(i + 1).arg(value);
    }
    args << statement.text;
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"), args);
    sqlite.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

qint64 gridTextBytes(const ui::Grid* grid)
{
    qint64 bytes = 0;
    for (int row = 1; row < grid->rows(); ++row) {
        for (int col = 2; col < grid->cols(); ++col)
            bytes += grid->textMatrix(row, col).toUtf8().size();
    }
    return bytes;
}

// The longest wait between two turns of the event loop while `running` holds: how
// long the window could not answer. A timer asks every 5 ms (a busy loop would take
// a core from the work measured); returns seconds.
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

// Times one action on the window thread (a click that works before it returns) and
// the paint after it.
double secondsFor(const std::function<void()>& action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e9;
}

double sqliteGroupBySeconds(const QString& databaseFile)
{
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"),
                 {databaseFile, QStringLiteral("select StatusID, count(*) from ClientDetails where StatusID is not "
                                               "null group by StatusID")});
    sqlite.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

double statusCountSeconds()
{
    QElapsedTimer timer;
    timer.start();
    data::ConnectionScope connection;
    const auto statuses = data::readStatusesWithClients(connection);
    return statuses.empty() ? 0 : timer.nsecsElapsed() / 1e9;
}

// Keeps a copy of one client in a side table of the file, so that the benchmark can
// put back a client it deleted and the file stays the same for the next run.
class KeptClient {
public:
    KeptClient(const QString& databaseFile, qint64 clientId)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(databaseFile);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("drop table if exists BenchKeep"));
        q.prepare(QStringLiteral("create table BenchKeep as select * from ClientDetails where ClientID = ?"));
        q.addBindValue(clientId);
        q.exec();
    }
    ~KeptClient()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(kName);
            QSqlQuery q(db);
            q.exec(QStringLiteral("insert or ignore into ClientDetails select * from BenchKeep"));
            q.exec(QStringLiteral("drop table BenchKeep"));
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }

private:
    static constexpr const char* kName = "bench-keep";
};

QString indexUse(const data::SearchFilter& filter)
{
    QString plan;
    data::ConnectionScope connection;
    const data::BoundSql statement = data::clientResultsStatement(filter);
    data::forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + statement.text, statement.values,
                     [&](const data::RowReader& row) {
                         const QString detail = row.value(3).toString();
                         if (detail.contains(QLatin1String("ClientDetails")))
                             plan = detail;
                     });
    return plan;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    data::useProgramSchema();
    QTextStream out(stdout);
    const QStringList args = application.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: quorvendale-bench-results CLIENTS WORK_FOLDER\n";
        return 2;
    }
    const int clients = args.at(1).toInt();
    QDir work(args.at(2));
    work.mkpath(QStringLiteral("."));
    const QString databaseFile = bench::generatedDatabase(work, clients);
    bench::pointDataSourceAtFile(work, databaseFile);
    bench::ProgramWindow window;

    const QList<Search> searches = {
        {QStringLiteral("all clients"), {}, {}},
        {QStringLiteral("company prefix \"Acme\""), QStringLiteral("Acme"), {}},
        {QStringLiteral("comments containing \"references\""), {}, QStringLiteral("references")}};
    for (const Search& search : searches) {
        ui::Screens::close(ui::Screen::Results);
        ui::Screens::close(ui::Screen::Search);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        auto* screen = qobject_cast<search::frmSearch*>(ui::Screens::show(ui::Screen::Search));
        screen->txtCompany()->setText(search.company);
        screen->txtComments()->setText(search.comments);
        QCoreApplication::processEvents();
        malloc_trim(0);
        const qint64 before = bench::statusKb("VmRSS:");

        QElapsedTimer timer;
        timer.start();
        screen->cmdFindresult()->click();
        QCoreApplication::processEvents(); // the grid painted with its first rows
        const double firstRows = timer.nsecsElapsed() / 1e9;
        auto* results = ui::Screens::find<search::frmResults>(ui::Screen::Results);
        const double loadGap = longestGapWhile([results] { return results->isLoading(); });
        const double seconds = timer.nsecsElapsed() / 1e9;

        const qint64 grown = (bench::statusKb("VmRSS:") - before) * 1024;
        const data::SearchFilter filter = results->filter();
        const int rows = results->grid()->rows() - 1;
        const qint64 text = gridTextBytes(results->grid());
        const double reference = sqliteSeconds(databaseFile, filter);

        out << QStringLiteral("| %1 | %2 | %3 s | %4 s | %5 s | %6 s | %7 | %8 MB | %9 MB (%10x) | %11 |\n")
                   .arg(clients)
                   .arg(search.name)
                   .arg(firstRows, 0, 'f', 3)
                   .arg(seconds, 0, 'f', 3)
                   .arg(reference, 0, 'f', 3)
                   .arg(loadGap, 0, 'f', 3)
                   .arg(rows)
                   .arg(text / 1e6, 0, 'f', 1)
                   .arg(grown / 1e6, 0, 'f', 1)
                   .arg(text > 0 ? double(grown) / double(text) : 0.0, 0, 'f', 2)
                   .arg(search.company.isEmpty() ? QStringLiteral("-") : indexUse(filter));
        out.flush();
        if (!search.company.isEmpty() || !search.comments.isEmpty())
            continue;

        // On the whole result: a header sort, an edit typed into the panel and a delete.
        ui::Grid* grid = results->grid();
        double sort = 0;
        const double sortGap = bench::longestWaitDuring(
            [&] { sort = secondsFor([grid] { emit grid->cellClicked(0, search::ResultColumn::Company); }); });
        const double sortBack = secondsFor([grid] { emit grid->cellClicked(0, search::ResultColumn::Company); });
        grid->setCurrentRow(1);
        emit grid->cellClicked(1, search::ResultColumn::ClientName);
        results->cmdEditRecord()->click();
        QCoreApplication::processEvents();
        malloc_trim(0);
        const qint64 beforeEdits = bench::statusKb("VmRSS:");
        QLineEdit* name = results->details()->txtEditClientname();
        const QString original = name->text();
        QElapsedTimer edits;
        edits.start();
        for (int key = 0; key < 100; ++key) {
            name->setText(original + QString(key % 10, u'x'));
            QCoreApplication::processEvents();
        }
        const double perEdit = edits.nsecsElapsed() / 1e9 / 100;
        name->setText(original);
        const qint64 editGrowth = (bench::statusKb("VmRSS:") - beforeEdits) * 1024;

        const qint64 shownId = results->details()->txtEditClientid()->text().toLongLong();
        KeptClient kept(databaseFile, shownId);
        malloc_trim(0);
        const qint64 beforeDelete = bench::statusKb("VmRSS:");
        ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Ok);
        double deletion = 0;
        const double deleteGap =
            bench::longestWaitDuring([&] { deletion = secondsFor([results] { results->cmdDelete()->click(); }); });
        const qint64 deleteGrowth = (bench::statusKb("VmRSS:") - beforeDelete) * 1024;
        out << QStringLiteral("| %1 | sort by company %2 s (longest gap %9 s), back %3 s; edit refresh %4 ms (+%5 MB "
                              "after 100); delete refresh %6 s (+%7 MB, longest gap %10 s), %8 rows left |\n")
                   .arg(clients)
                   .arg(sort, 0, 'f', 3)
                   .arg(sortBack, 0, 'f', 3)
                   .arg(perEdit * 1000, 0, 'f', 2)
                   .arg(editGrowth / 1e6, 0, 'f', 1)
                   .arg(deletion, 0, 'f', 3)
                   .arg(deleteGrowth / 1e6, 0, 'f', 1)
                   .arg(grid->rows() - 1)
                   .arg(sortGap, 0, 'f', 3)
                   .arg(deleteGap, 0, 'f', 3);
        out.flush();
    }
    const double counts = statusCountSeconds();
    out << QStringLiteral("| %1 | status counts %2 s, sqlite3 group by %3 s |\n")
               .arg(clients)
               .arg(counts, 0, 'f', 3)
               .arg(sqliteGroupBySeconds(databaseFile), 0, 'f', 3);
    out << QStringLiteral("| %1 | peak memory of the process | | | | | %2 MB | |\n")
               .arg(clients)
               .arg(bench::statusKb("VmHWM:") / 1024.0, 0, 'f', 0);
    ui::Screens::closeAll();
    return 0;
}
