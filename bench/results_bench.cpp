// Measures the results screen against the sqlite3 command-line tool on one
// generated database:
//
//   quorvendale-bench-results CLIENTS WORK_FOLDER
//
// The database WORK_FOLDER/clients-CLIENTS.mdb is generated once and reused. For
// each search it prints one table row: the time from pressing "Search" to the grid
// holding every row, the sqlite3 tool's time for the same statement printing its
// rows to /dev/null, the rows, the results' text size and the memory they took.

#include "ClientGenerator.h"
#include "DatabaseBuilder.h"
#include "app/ScreenCatalog.h"
#include "data/ClientResults.h"
#include "data/Connection.h"
#include "data/Sql.h"
#include "search/frmResults.h"
#include "search/frmSearch.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>
#include <malloc.h>

namespace {

struct Search {
    QString name;
    QString company;
    QString comments;
};

qint64 statusKb(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QString findSqliteOdbcDriver()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"}) {
        const QString path = QString::fromLatin1(dir) + QStringLiteral("/libsqlite3odbc.so");
        if (QFileInfo::exists(path))
            return path;
    }
    return QStringLiteral("libsqlite3odbc.so");
}

// A data source of our own in the work folder; the machine's ODBC files are not touched.
void writeOdbcConfiguration(const QDir& work, const QString& databaseFile)
{
    QFile driver(work.filePath(QStringLiteral("odbcinst.ini")));
    driver.open(QIODevice::WriteOnly | QIODevice::Truncate);
    driver.write(QStringLiteral("[SQLite3]\nDriver=%1\n").arg(findSqliteOdbcDriver()).toUtf8());
    QFile source(work.filePath(QStringLiteral("odbc.ini")));
    source.open(QIODevice::WriteOnly | QIODevice::Truncate);
    source.write(
        QStringLiteral("[Quorvendale]\nDriver=SQLite3\nDatabase=%1\nTimeout=10000\n").arg(databaseFile).toUtf8());
    QFile user(work.filePath(QStringLiteral("user-odbc.ini")));
    user.open(QIODevice::WriteOnly | QIODevice::Truncate);
    qputenv("ODBCSYSINI", QFile::encodeName(work.path()));
    qputenv("ODBCINI", QFile::encodeName(work.filePath(QStringLiteral("user-odbc.ini"))));
}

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
    QTextStream out(stdout);
    const QStringList args = application.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: quorvendale-bench-results CLIENTS WORK_FOLDER\n";
        return 2;
    }
    const int clients = args.at(1).toInt();
    QDir work(args.at(2));
    work.mkpath(QStringLiteral("."));
    const QString databaseFile = work.absoluteFilePath(QStringLiteral("clients-%1.mdb").arg(clients));

    if (!QFileInfo::exists(databaseFile)) {
        QElapsedTimer generation;
        generation.start();
        BuildOptions build;
        build.databaseFile = databaseFile;
        build.sourceDir = QStringLiteral(QV_SOURCE_DIR "/db");
        build.adminPassword = QStringLiteral("bench-only-password");
        QString failure = buildDatabase(build).failure;
        if (failure.isEmpty())
            failure = generateClients(databaseFile, clients);
        if (!failure.isEmpty()) {
            QTextStream(stderr) << failure << '\n';
            QFile::remove(databaseFile);
            return 1;
        }
        QTextStream(stderr) << "generated " << clients << " clients in " << generation.elapsed() / 1000.0 << " s\n";
    }
    writeOdbcConfiguration(work, databaseFile);
    data::configureConnection({});
    ui::MessageBox::setRecording(true);
    app::defineScreens();

    QMainWindow window;
    auto* workspace = new QMdiArea;
    window.setCentralWidget(workspace);
    window.resize(1280, 900);
    window.show();
    ui::Screens::setWorkspace(workspace);

    const QList<Search> searches = {
        {QStringLiteral("all clients"), {}, {}},
        {QStringLiteral("company prefix \"Acme\""), QStringLiteral("Acme"), {}},
        {QStringLiteral("comments containing \"references\""), {}, QStringLiteral("references")}};
    for (const Search& search : searches) {
        ui::Screens::close(QStringLiteral("frmResults"));
        ui::Screens::close(QStringLiteral("frmSearch"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        auto* screen = qobject_cast<search::frmSearch*>(ui::Screens::show(QStringLiteral("frmSearch")));
        screen->txtCompany()->setText(search.company);
        screen->txtComments()->setText(search.comments);
        QCoreApplication::processEvents();
        malloc_trim(0);
        const qint64 before = statusKb("VmRSS:");

        QElapsedTimer timer;
        timer.start();
        screen->cmdFindresult()->click();
        QCoreApplication::processEvents(); // the grid painted with its first rows
        const double seconds = timer.nsecsElapsed() / 1e9;

        const qint64 grown = (statusKb("VmRSS:") - before) * 1024;
        auto* results = ui::Screens::find<search::frmResults>(QStringLiteral("frmResults"));
        const data::SearchFilter filter = data::currentSearchFilter();
        const int rows = results->grid()->rows() - 1;
        const qint64 text = gridTextBytes(results->grid());
        const double reference = sqliteSeconds(databaseFile, filter);

        QString sortNote;
        if (search.company.isEmpty() && search.comments.isEmpty()) {
            QElapsedTimer sort;
            sort.start();
            emit results->grid()->cellClicked(0, search::ResultCol::Company);
            QCoreApplication::processEvents();
            sortNote = QStringLiteral("; sort by company %1 s").arg(sort.nsecsElapsed() / 1e9, 0, 'f', 2);
        }
        out << QStringLiteral("| %1 | %2 | %3 s | %4 s | %5 | %6 MB | %7 MB (%8x) | %9%10 |\n")
                   .arg(clients)
                   .arg(search.name)
                   .arg(seconds, 0, 'f', 3)
                   .arg(reference, 0, 'f', 3)
                   .arg(rows)
                   .arg(text / 1e6, 0, 'f', 1)
                   .arg(grown / 1e6, 0, 'f', 1)
                   .arg(text > 0 ? double(grown) / double(text) : 0.0, 0, 'f', 2)
                   .arg(search.company.isEmpty() ? QStringLiteral("-") : indexUse(filter), sortNote);
        out.flush();
    }
    out << QStringLiteral("| %1 | peak memory of the process | | | | | %2 MB | |\n")
               .arg(clients)
               .arg(statusKb("VmHWM:") / 1024.0, 0, 'f', 0);
    ui::Screens::closeAll();
    return 0;
}
