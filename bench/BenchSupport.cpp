/*
 * Sets up what the benchmark programs share. A client database is generated once per client count
 * and kept in the work folder. Private ODBC driver and data-source files are written beside it,
 * the ODBC environment variables are pointed at them, and the data sources are reread before the
 * shared connection is reset. For a server run, the PostgreSQL database is filled by copying from
 * that generated file unless it already holds the requested count. The remaining helpers open a
 * window for screens and measure resident memory, load and event-loop stalls.
 */
#include "BenchSupport.h"

#include "ClientGenerator.h"
#include "DatabaseBuilder.h"
#include "app/ScreenCatalog.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/OdbcConfig.h"
#include "data/engine/Sql.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QTextStream>
#include <QTimer>

namespace bench {
namespace {

// Truncates any earlier content and ends the program when the file cannot be opened; an empty text
// leaves an empty file.
void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text.toUtf8());
}

QString odbcDriver(const QString& library)
{
    // The folders are tried in order and the first one holding the library wins.
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"}) {
        const QString path = QString::fromLatin1(dir) + u'/' + library;
        if (QFileInfo::exists(path))
            return path;
    }
    // When no folder has it, the bare library name is written as the driver.
    return library;
}

void useDataSource(const QDir& work, const QString& driverSection, const QString& sourceSection)
{
    // The files are written before the environment variables are set and the sources are reread,
    // so the reread sees the new files; ODBCINI names an empty user file, so only the source
    // written here is defined.
    writeFile(work.filePath(QStringLiteral("odbcinst.ini")), driverSection);
    writeFile(work.filePath(QStringLiteral("odbc.ini")), sourceSection);
    writeFile(work.filePath(QStringLiteral("user-odbc.ini")), QString());
    qputenv("ODBCSYSINI", QFile::encodeName(work.path()));
    qputenv("ODBCINI", QFile::encodeName(work.filePath(QStringLiteral("user-odbc.ini"))));
    data::rereadDataSources();
    data::configureConnection({});
}

} // namespace

QString generatedDatabase(const QDir& work, int clients)
{
    // The name carries the client count, so 5000 clients give clients-5000.mdb; an existing file
    // is reused without looking inside it.
    const QString file = work.absoluteFilePath(QStringLiteral("clients-%1.mdb").arg(clients));
    if (QFileInfo::exists(file))
        return file;
    QElapsedTimer generation;
    generation.start();
    BuildOptions build;
    build.databaseFile = file;
    build.sourceDir = QStringLiteral(QV_SOURCE_DIR "/db");
    build.adminPassword = QStringLiteral("bench-only-password");
    // Clients are generated only after the schema built cleanly; on either failure the half-made
    // file is removed so a later run does not reuse it.
    QString failure = buildDatabase(build).failure;
    if (failure.isEmpty())
        failure = generateClients(file, clients);
    if (!failure.isEmpty()) {
        QFile::remove(file);
        qFatal("%s", qPrintable(failure));
    }
    QTextStream(stderr) << "generated " << clients << " clients in " << generation.elapsed() / 1000.0 << " s\n";
    return file;
}

void pointDataSourceAtFile(const QDir& work, const QString& databaseFile)
{
    // The driver section's name must match the Driver= line of the data source written beside it.
    useDataSource(work, QStringLiteral("[SQLite3]\nDriver=%1\n").arg(odbcDriver(QStringLiteral("libsqlite3odbc.so"))),
                  QStringLiteral("[Quorvendale]\nDriver=SQLite3\nDatabase=%1\nTimeout=10000\n").arg(databaseFile));
}

// A variable that is set but empty counts as unset.
QString serverSetting(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

void pointDataSourceAtServer(const QDir& work)
{
    useDataSource(
        work, QStringLiteral("[PostgreSQL Unicode]\nDriver=%1\n").arg(odbcDriver(QStringLiteral("psqlodbcw.so"))),
        QStringLiteral("[Quorvendale]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nUsername=%3\n"
                       "Database=%4\n")
            .arg(serverSetting("PGHOST", QStringLiteral("127.0.0.1")), serverSetting("PGPORT", QStringLiteral("5432")),
                 serverSetting("PGUSER", QStringLiteral("postgres")),
                 serverSetting("PGDATABASE", QStringLiteral("quorvendale_bench"))));
}

// Message boxes are recorded from the start, before any screen is defined or the window is shown.
ProgramWindow::ProgramWindow() : m_workspace(new QMdiArea)
{
    ui::MessageBox::setRecording(true);
    app::defineScreens();
    m_window.setCentralWidget(m_workspace);
    m_window.resize(1280, 900);
    m_window.show();
    ui::Screens::setWorkspace(m_workspace);
}

ProgramWindow::~ProgramWindow()
{
    // Screens are closed while the workspace they live in is still set, and only then is it
    // cleared.
    ui::Screens::closeAll();
    ui::Screens::setWorkspace(nullptr);
}

// For a line such as "VmRSS:   123456 kB" the text after the field is trimmed and its first word,
// 123456, is returned; an unreadable file or a missing field gives 0.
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

namespace {

QString serverConnectionString()
{
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
        .arg(serverSetting("PGHOST", QStringLiteral("127.0.0.1")), serverSetting("PGPORT", QStringLiteral("5432")),
             serverSetting("PGUSER", QStringLiteral("postgres")),
             serverSetting("PGDATABASE", QStringLiteral("quorvendale_bench")));
}

// Returns -1 rather than throwing when the query fails, so fillServer can tell a database without
// tables from an empty one.
qint64 storedClients()
{
    try {
        data::ConnectionScope connection;
        return data::count(QStringLiteral("select count(*) from ClientDetails"));
    } catch (const data::DbError&) {
        return -1; // no tables yet
    }
}

} // namespace

double fillServer(const QDir& work, int clients)
{
    // Equal counts mean already filled and return 0; a different nonzero count is fatal; 0 or -1
    // leads to a copy.
    const qint64 stored = storedClients();
    if (stored == clients)
        return 0;
    if (stored > 0)
        qFatal("the database holds %lld clients, not %d: give an empty one", stored, clients);
    BuildOptions copy;
    copy.connectionString = serverConnectionString();
    copy.copyFrom = generatedDatabase(work, clients);
    copy.sourceDir = QStringLiteral(QV_SOURCE_DIR "/db");
    QElapsedTimer timer;
    timer.start();
    const BuildOutcome outcome = buildDatabase(copy);
    if (!outcome.failure.isEmpty())
        qFatal("%s", qPrintable(outcome.failure));
    data::configureConnection({});
    return static_cast<double>(timer.elapsed()) / 1000.0;
}

// A 5 ms precise timer records the gap since its previous tick; while the action blocks the loop
// no tick fires, so the next one sees the whole stall. The final max also counts the gap after the
// last tick, e.g. a 200 ms block with no tick gives 0.2.
double longestWaitDuring(const std::function<void()>& action)
{
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 longest = 0;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    turn.setInterval(5);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.nsecsElapsed());
        sinceTurn.restart();
    });
    turn.start();
    action();
    QCoreApplication::processEvents();
    return std::max(longest, sinceTurn.nsecsElapsed()) / 1e9;
}

std::optional<ServerRun> startServerRun(const QStringList& arguments, const QString& program)
{
    // The program's own name is argument 0, so three entries mean exactly CLIENTS and WORK_FOLDER.
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: PGHOST=... PGPORT=... PGUSER=... PGDATABASE=... " << program
                            << " CLIENTS WORK_FOLDER\n";
        return std::nullopt;
    }
    ServerRun run{arguments.at(1).toInt(), QDir(arguments.at(2))};
    run.work.mkpath(QStringLiteral("."));
    pointDataSourceAtServer(run.work);
    // A positive time means a copy was made; 0 means the server already held the clients.
    if (const double took = fillServer(run.work, run.clients); took > 0)
        QTextStream(stdout) << "copied " << run.clients << " clients onto the server (as --copy-from does) in " << took
                            << " s\n";
    return run;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first field of /proc/loadavg is the one-minute average; an unreadable file gives 0.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

} // namespace bench
