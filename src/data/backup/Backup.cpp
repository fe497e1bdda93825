#include "data/backup/Backup.h"

#include "data/engine/Connection.h"
#include "data/engine/DataSource.h"
#include "data/engine/DatabaseHooks.h"
#include "data/engine/DbError.h"
#include "data/engine/Dialect.h"
#include "data/engine/OdbcConfig.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <sqlite3.h>

namespace data {
namespace {

const int kPagesPerStep = 256;
constexpr int kShareUnknown = -1;
const QStringList kProgramTables{QStringLiteral("ClientDetails"), QStringLiteral("City"), QStringLiteral("Country"),
                                 QStringLiteral("Status"), QStringLiteral("logindata")};

// One SQLite connection of its own, closed on every path out.
class SqliteHandle {
public:
    SqliteHandle(const QString& path, int flags)
    {
        m_status = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, kDataSourceTimeoutMs);
    }
    ~SqliteHandle() { sqlite3_close(m_db); }
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;

    bool ok() const { return m_status == SQLITE_OK; }
    sqlite3* get() const { return m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }

    // The first column of each row of a statement without parameters.
    std::optional<QStringList> column(const char* sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return std::nullopt;
        QStringList values;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE ? std::optional<QStringList>(values) : std::nullopt;
    }

private:
    sqlite3* m_db = nullptr;
    int m_status = SQLITE_ERROR;
};

// Copies every page of one database into another; a failure's text, or empty.
QString copyPages(const SqliteHandle& from, const SqliteHandle& to, const BackupProgress& progress, bool& cancelled)
{
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        return to.error();
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        const int total = sqlite3_backup_pagecount(backup);
        const int done = total - sqlite3_backup_remaining(backup);
        if (rc != SQLITE_DONE && !progress(total > 0 ? static_cast<int>(1000LL * done / total) : 0)) {
            cancelled = true;
            break;
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
    }
    sqlite3_backup_finish(backup);
    if (cancelled)
        return {};
    return rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errstr(rc));
}

BackupOutcome copySqliteFile(const QString& source, const QString& path, const BackupProgress& progress)
{
    const SqliteHandle from(source, SQLITE_OPEN_READONLY);
    if (!from.ok())
        return {false, false, from.error(), {}};
    QTemporaryFile partial(QFileInfo(path).absolutePath() + QStringLiteral("/.backup-XXXXXX"));
    if (!partial.open())
        return {false, false, partial.errorString(), {}};
    partial.close();
    bool cancelled = false;
    QString failure;
    {
        const SqliteHandle to(partial.fileName(), SQLITE_OPEN_READWRITE);
        failure = to.ok() ? copyPages(from, to, progress, cancelled) : to.error();
    }
    if (cancelled || !failure.isEmpty())
        return {false, cancelled, failure, {}};
    QFile::remove(path);
    if (!QFile::rename(partial.fileName(), path))
        return {false, false, QStringLiteral("The finished copy could not be moved to %1.").arg(path), {}};
    partial.setAutoRemove(false);
    progress(1000);
    return {true, false, {}, {}};
}

// A libpq connection-string value in single quotes, so spaces and quotes stay inside.
QString quotedValue(const QString& value)
{
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

BackupOutcome failed(const QString& failure, const QString& previousCopy = {})
{
    return {false, false, failure, previousCopy};
}

// Waits for a tool, giving the user the chance to stop it; a stopped tool is ended.
BackupOutcome waitFor(QProcess& process, const QString& program, const BackupProgress& progress)
{
    if (!process.waitForStarted())
        return failed(QStringLiteral("%1 could not be started: %2").arg(program, process.errorString()));
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (!progress(kShareUnknown)) {
            process.kill();
            process.waitForFinished(-1);
            return {false, true, {}, {}};
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return failed(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return {true, false, {}, {}};
}

BackupOutcome runTool(const QString& program, QStringList arguments, const BackupProgress& progress)
{
    const auto tool = serverToolConnection();
    if (!tool)
        return failed(QStringLiteral("The data source names no database server."));
    QProcess process;
    process.setProcessEnvironment(tool->environment);
    arguments.prepend(QStringLiteral("--dbname=") + tool->connectionString);
    process.start(program, arguments);
    return waitFor(process, program, progress);
}

BackupOutcome dumpServer(const QString& path, const BackupProgress& progress)
{
    // The dump goes to a file of its own first, so a stopped or failed one leaves nothing.
    QTemporaryFile partial(QFileInfo(path).absolutePath() + QStringLiteral("/.backup-XXXXXX"));
    if (!partial.open())
        return failed(partial.errorString());
    partial.close();
    const BackupOutcome dumped =
        // The accounts table has row policies; without this a login that is not the
        // tables' owner is refused the whole dump instead of reading what it may.
        runTool(QStringLiteral("pg_dump"),
                {QStringLiteral("--format=custom"), QStringLiteral("--enable-row-security"), QStringLiteral("--file"),
                 partial.fileName()},
                progress);
    if (!dumped.done)
        return dumped;
    QFile::remove(path);
    if (!QFile::rename(partial.fileName(), path))
        return failed(QStringLiteral("The finished copy could not be moved to %1.").arg(path));
    partial.setAutoRemove(false);
    return dumped;
}

// A name no earlier copy has, so one restore never overwrites what another kept.
QString previousCopyName(const QString& beside)
{
    const QString stem = beside + QStringLiteral(".before-restore-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("-%1").arg(n);
    return name;
}

} // namespace

std::optional<ServerToolConnection> serverToolConnection()
{
    const std::optional<ServerLogin> login = serverLoginInUse();
    if (!login)
        return std::nullopt;
    QStringList pairs;
    const auto add = [&pairs](const char* key, const QString& value) {
        if (!value.isEmpty())
            pairs << QString::fromLatin1(key) + u'=' + quotedValue(value);
    };
    add("host", login->host);
    add("port", portText(*login));
    add("dbname", login->database);
    add("user", login->user);
    add("sslmode", login->sslMode);
    add("connect_timeout", QString::number(connectionSettings().connectTimeoutSeconds));
    add("application_name", QStringLiteral("Quorvendale"));
    // A restore writes; with a standby named beside the primary, the tools must reach the primary.
    if (hasStandby(*login))
        add("target_session_attrs", QStringLiteral("read-write"));
    // Already in libpq's own "key=value ..." form, as the program's connection takes them.
    if (!login->extraOptions.isEmpty())
        pairs << login->extraOptions;
    ServerToolConnection tool{pairs.join(u' '), QProcessEnvironment::systemEnvironment()};
    // Never on the command line, which every user of the machine can read.
    if (!login->password.isEmpty())
        tool.environment.insert(QStringLiteral("PGPASSWORD"), login->password);
    return tool;
}

BackupTarget backupTarget()
{
    const auto info = findDataSource(dataSourceName());
    if (!info)
        return {};
    switch (Dialect::engineForDriverName(info->driver)) {
    case Engine::SQLite:
        return {BackupEngine::SqliteFile, info->database};
    case Engine::PostgreSQL:
        return {BackupEngine::PostgreSqlServer, {}};
    case Engine::Other:
        break;
    }
    return {};
}

BackupOutcome backUpDatabase(const QString& path, const BackupProgress& progress)
{
    const BackupTarget target = backupTarget();
    switch (target.engine) {
    case BackupEngine::SqliteFile:
        return copySqliteFile(target.databaseFile, path, progress);
    case BackupEngine::PostgreSqlServer:
        return dumpServer(path, progress);
    case BackupEngine::Unsupported:
        break;
    }
    return {false, false, QStringLiteral("This kind of database cannot be backed up from the program."), {}};
}

std::optional<QString> checkBackupFile(const QString& path)
{
    if (backupTarget().engine == BackupEngine::PostgreSqlServer) {
        // Reading the dump's table of contents needs no server.
        QProcess process;
        process.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), path});
        const BackupOutcome listed = waitFor(process, QStringLiteral("pg_restore"), [](int) { return true; });
        return listed.done ? std::nullopt
                           : std::optional<QString>(QStringLiteral("The file is not a dump of a database.\n\n") +
                                                    listed.failure);
    }
    if (!QFileInfo(path).isFile())
        return QStringLiteral("The file does not exist.");
    const SqliteHandle backup(path, SQLITE_OPEN_READONLY);
    const auto integrity = backup.ok() ? backup.column("pragma integrity_check") : std::nullopt;
    if (!integrity)
        return QStringLiteral("The file is not a database: %1").arg(backup.error());
    if (integrity->value(0) != QLatin1String("ok"))
        return QStringLiteral("The file is damaged: %1").arg(integrity->mid(0, 5).join(QStringLiteral("; ")));
    const auto tables = backup.column("select name from sqlite_master where type = 'table'");
    for (const QString& table : kProgramTables)
        if (!tables || !tables->contains(table, Qt::CaseInsensitive))
            return QStringLiteral("The file is a database, but not one of this program (it has no %1 table).")
                .arg(table);
    if (tables->contains(QStringLiteral("SchemaVersion"), Qt::CaseInsensitive)) {
        const auto version = backup.column("select max(Version) from SchemaVersion");
        if (!version || version->value(0).toInt() > kNewestRestorableSchema)
            return QStringLiteral("The file was made by a newer version of the program (schema %1).")
                .arg(version ? version->value(0) : QStringLiteral("unknown"));
    }
    return std::nullopt;
}

namespace {

BackupOutcome putBackupInPlace(const QString& path, const BackupProgress& progress)
{
    const BackupTarget target = backupTarget();
    if (target.engine == BackupEngine::PostgreSqlServer) {
        const QString previous = previousCopyName(path);
        BackupOutcome kept = backUpDatabase(previous, progress);
        if (!kept.done)
            return kept;
        // One transaction: a restore stopped or failed halfway leaves the data as it was.
        BackupOutcome restored = runTool(
            QStringLiteral("pg_restore"),
            {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"), path},
            progress);
        restored.previousCopy = previous;
        return restored;
    }
    if (target.engine != BackupEngine::SqliteFile)
        return {false, false, QStringLiteral("This kind of database cannot be restored from the program."), {}};
    // The current data is kept first; only then is anything replaced.
    const QString previous = previousCopyName(target.databaseFile);
    BackupOutcome kept = copySqliteFile(target.databaseFile, previous, [](int) { return true; });
    if (!kept.done)
        return kept;
    const SqliteHandle from(path, SQLITE_OPEN_READONLY);
    const SqliteHandle to(target.databaseFile, SQLITE_OPEN_READWRITE);
    if (!from.ok() || !to.ok())
        return {false, false, from.ok() ? to.error() : from.error(), previous};
    // Pages copied into the live file under its own lock: other programs see the old
    // data or the new, never a mixture. A restore is not cancelled half way.
    bool cancelled = false;
    const QString failure = copyPages(
        from, to,
        [&progress](int permille) {
            progress(permille);
            return true;
        },
        cancelled);
    if (!failure.isEmpty())
        return {false, false, failure, previous};
    progress(1000);
    return {true, false, {}, previous};
}

// The engine took the database as checked at its first open; the tables it holds now
// are the backup's, which an older program may have made. They are brought up to date
// now, before anything reads them.
BackupOutcome upgradeRestoredTables(BackupOutcome restored)
{
    forgetCheckedDatabases();
    try {
        const ConnectionScope connection;
    } catch (const DbError& error) {
        restored.done = false;
        restored.failure = QStringLiteral("The backup was copied in, but its tables could not be brought up to date "
                                          "for this version of Quorvendale, so the program cannot use them: %1")
                               .arg(error.message());
    }
    return restored;
}

} // namespace

BackupOutcome restoreDatabase(const QString& path, const BackupProgress& progress)
{
    const BackupOutcome restored = putBackupInPlace(path, progress);
    return restored.done ? upgradeRestoredTables(restored) : restored;
}

} // namespace data
