#include "data/engine/Connection.h"

#include "data/engine/DatabaseHooks.h"
#include "data/engine/DbError.h"
#include "data/engine/OdbcConfig.h"
#include "data/engine/ServerLogin.h"
#include "data/engine/StatementWatch.h"
#include "data/engine/WriteErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace data {
namespace {

const QString kConnectionName = QStringLiteral("quorvendale-shared");

struct DriverChoice {
    QString qtDriver;
    Engine engine = Engine::Other;
    // The file (native SQLite), the data source (ODBC) or the database (PostgreSQL).
    QString databaseName;
    QString options;
    bool readOnly = false;
    // The database file behind a SQLite data source, when it names one.
    QString file;
    // How the native SQLite driver is to open the file, when the plain path will not do.
    QString uri;
    // A server link is worth keeping between handlers; a file is reopened each time.
    bool keepOpen = false;
    ServerLogin server;

    bool sameTarget(const DriverChoice& other) const
    {
        return qtDriver == other.qtDriver && databaseName == other.databaseName && uri == other.uri &&
               options == other.options && server.host == other.server.host && server.port == other.server.port &&
               server.user == other.server.user && server.password == other.server.password;
    }
};

struct ConnectionState {
    ConnectionSettings settings;
    Dialect dialect;
    DriverChoice opened; // what the physical connection was opened with
    bool inUse = false;  // a handler has it open
    bool readOnly = false;
    PasswordPrompt passwordPrompt;
    std::optional<QString> serverPassword; // the user's answer, for this run only
    bool transactionOpen = false;
    int retries = 0;
};

// Tries of a write that keeps losing races with other users' writes: enough for two
// or three desks saving the same client at once, short enough that a user who meets
// a real jam hears about it within a second.
constexpr int kWriteTries = 5;

// 10, 20, 40, 80 ms, each up to twice as long at random, so two desks that collided
// do not collide again in step.
void pauseBeforeTry(int failedTries)
{
    const int base = 10 << (failedTries - 1);
    const int pause = base + static_cast<int>(QRandomGenerator::global()->bounded(base + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
}

ConnectionState& state()
{
    static ConnectionState s;
    return s;
}

bool isSqlite3OdbcDriver(const QString& driver)
{
    const QString name = driver.toLower();
    return name == QLatin1String("sqlite3") || name.contains(QLatin1String("sqlite3odbc"));
}

// Permission as this process really has it (effective ids, read-only mounts).
bool canWrite(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

enum class FileAccess { ReadWrite, ReadOnly, ReadOnlyUnchanging };

// A file database needs to write the file and, for its write-ahead log, either its
// folder or the log's side files. When it cannot, it is opened for reading only, so
// people can still log in, search and read.
FileAccess fileAccess(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    const QString log = file + QStringLiteral("-wal");
    const QString index = file + QStringLiteral("-shm");
    const bool sideFilesThere = QFileInfo::exists(log) && QFileInfo::exists(index);
    if (!canWrite(folder) && !sideFilesThere) {
        // SQLite cannot even read a write-ahead-log database without its side files
        // unless told that nobody changes the file meanwhile; in a folder that cannot
        // be written nobody can, short of its owner working behind the program's back.
        return FileAccess::ReadOnlyUnchanging;
    }
    if (!canWrite(file) || (!canWrite(folder) && !(canWrite(log) && canWrite(index))))
        return FileAccess::ReadOnly;
    return FileAccess::ReadWrite;
}

DriverChoice nativeSqlite(const ConnectionSettings& settings, const QString& file)
{
    DriverChoice choice;
    choice.qtDriver = QStringLiteral("QSQLITE");
    choice.engine = Engine::SQLite;
    choice.databaseName = file;
    choice.file = file;
    choice.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(settings.busyTimeoutMs);
    if (!QFileInfo::exists(file))
        return choice;
    switch (fileAccess(file)) {
    case FileAccess::ReadWrite:
        break;
    case FileAccess::ReadOnly:
        choice.readOnly = true;
        choice.options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        break;
    case FileAccess::ReadOnlyUnchanging:
        choice.readOnly = true;
        choice.options += QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI");
        choice.uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1");
        break;
    }
    return choice;
}

DriverChoice nativePostgres(const ConnectionSettings& settings, const DataSourceInfo& info)
{
    DriverChoice choice;
    choice.qtDriver = QStringLiteral("QPSQL");
    choice.engine = Engine::PostgreSQL;
    choice.keepOpen = true;
    choice.server = readServerLogin(info.scope, settings.dataSourceName);
    choice.databaseName = choice.server.database;
    choice.options =
        serverConnectOptions(choice.server, settings.connectTimeoutSeconds, settings.statementTimeoutSeconds);
    return choice;
}

DriverChoice odbc(const ConnectionSettings& settings, const std::optional<DataSourceInfo>& info, Engine engine)
{
    DriverChoice choice;
    choice.qtDriver = QStringLiteral("QODBC");
    choice.engine = engine;
    choice.keepOpen = engine == Engine::PostgreSQL;
    if (info && engine == Engine::PostgreSQL)
        choice.server = readServerLogin(info->scope, settings.dataSourceName); // to name it when asking
    if (info && engine == Engine::SQLite)
        choice.file = info->database;
    // QODBC adds "DSN=" itself when given a bare name.
    choice.databaseName = settings.dataSourceName;
    if (engine == Engine::PostgreSQL) {
        // The PostgreSQL ODBC driver hands these on to libpq.
        choice.databaseName +=
            QStringLiteral(";pqopt={connect_timeout=%1 keepalives_idle=10 keepalives_interval=5 keepalives_count=3}")
                .arg(settings.connectTimeoutSeconds);
        choice.options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(settings.connectTimeoutSeconds);
    }
    return choice;
}

// The one place that decides which Qt driver serves the data source: the native
// drivers read a large result several times faster than ODBC does.
DriverChoice chooseDriver(const ConnectionSettings& settings)
{
    const auto info = findDataSource(settings.dataSourceName);
    const QString driver = info ? info->driver : QString();
    const Engine engine = Dialect::engineForDriverName(driver);
    if (info && !settings.forceOdbc) {
        if (isSqlite3OdbcDriver(driver) && !info->database.isEmpty())
            return nativeSqlite(settings, info->database);
        if (engine == Engine::PostgreSQL)
            return nativePostgres(settings, *info);
    }
    return odbc(settings, info, engine);
}

QSqlDatabase physicalDatabase()
{
    return QSqlDatabase::database(kConnectionName, false);
}

bool isPhysicallyOpen()
{
    return QSqlDatabase::contains(kConnectionName) && physicalDatabase().isOpen();
}

void closePhysically()
{
    if (QSqlDatabase::contains(kConnectionName))
        physicalDatabase().close();
}

QSqlDatabase databaseFor(const DriverChoice& choice)
{
    if (QSqlDatabase::contains(kConnectionName)) {
        QSqlDatabase existing = physicalDatabase();
        if (existing.driverName() == choice.qtDriver)
            return existing;
    }
    if (QSqlDatabase::contains(kConnectionName))
        QSqlDatabase::removeDatabase(kConnectionName);
    return QSqlDatabase::addDatabase(choice.qtDriver, kConnectionName);
}

// One round trip tells whether a kept server link still works (the server may have
// restarted or dropped it while the program sat idle).
bool stillAnswers(QSqlDatabase db)
{
    QSqlQuery probe(db);
    return probe.exec(QStringLiteral("select 1")) && probe.next();
}

bool tryStatement(QSqlDatabase db, const QString& sql, QString* error = nullptr)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

bool wantsPassword(const QString& error)
{
    const QString text = error.toLower();
    return text.contains(QLatin1String("no password supplied")) ||
           text.contains(QLatin1String("password authentication failed"));
}

// Tries to open; on a server that wants a password nobody gave, asks the user once
// and keeps the answer for the rest of the run.
bool tryOpen(QSqlDatabase& db, const DriverChoice& choice, QString& error)
{
    ConnectionState& s = state();
    db.setDatabaseName(choice.uri.isEmpty() ? choice.databaseName : choice.uri);
    db.setConnectOptions(choice.options);
    if (choice.engine == Engine::PostgreSQL) {
        db.setHostName(choice.qtDriver == QLatin1String("QPSQL") ? choice.server.host : QString());
        db.setPort(choice.qtDriver == QLatin1String("QPSQL") ? choice.server.port : -1);
        db.setUserName(choice.qtDriver == QLatin1String("QPSQL") ? choice.server.user : QString());
        db.setPassword(
            s.serverPassword.value_or(choice.qtDriver == QLatin1String("QPSQL") ? choice.server.password : QString()));
    }
    if (db.open())
        return true;
    error = db.lastError().text();
    db.close();
    if (choice.engine != Engine::PostgreSQL || !wantsPassword(error) || !s.passwordPrompt)
        return false;
    // A password the user gave that the server refused is asked for again.
    const std::optional<QString> answer = s.passwordPrompt(choice.server.user, describeServer(choice.server));
    if (!answer)
        return false;
    s.serverPassword = *answer;
    db.setPassword(*answer);
    if (db.open())
        return true;
    error = db.lastError().text();
    db.close();
    // A refused answer is asked for again at the next action; an accepted one stays
    // whatever else went wrong.
    if (wantsPassword(error))
        s.serverPassword.reset();
    return false;
}

// Either driver would quietly make a database of a missing or empty file (the
// native one creates it, the ODBC one writes its header into it), and that file
// would then pass for the real one.
void checkDatabaseFile(const QString& file)
{
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    if (!info.exists())
        throw DbError(DbFailure::MissingFile, QStringLiteral("The database file %1 does not exist.").arg(file));
    if (info.isFile() && info.size() == 0)
        throw DbError(DbFailure::NotProgramDatabase, QStringLiteral("The database file %1 is empty.").arg(file));
}

DatabaseHooks& hookStore()
{
    static DatabaseHooks hooks;
    return hooks;
}

QSet<QString>& checkedDatabases()
{
    static QSet<QString> names;
    return names;
}

void checkTablesOnce(QSqlDatabase& db, const Dialect& dialect, const QString& databaseName)
{
    if (checkedDatabases().contains(databaseName))
        return;
    const DatabaseHooks& hooks = databaseHooks();
    if (!hooks.checkOnFirstOpen)
        throw DbError(QStringLiteral("The program cannot check the database's tables: no schema was installed."));
    hooks.checkOnFirstOpen(db, dialect);
    checkedDatabases().insert(databaseName);
}

void openPhysically(const DriverChoice& choice)
{
    ConnectionState& s = state();
    checkDatabaseFile(choice.file);
    QSqlDatabase db = databaseFor(choice);
    QString error;
    if (!tryOpen(db, choice, error))
        throw DbError(QStringLiteral("Could not open the database: %1").arg(error));
    if (choice.qtDriver == QLatin1String("QODBC") && choice.engine == Engine::PostgreSQL) {
        const QString limit = QStringLiteral("set statement_timeout = %1")
                                  .arg(static_cast<qint64>(s.settings.statementTimeoutSeconds) * 1000);
        if (!tryStatement(db, limit, &error)) {
            db.close();
            throw DbError(QStringLiteral("Could not open the database: %1").arg(error));
        }
    }
    const Dialect dialect(choice.engine);
    try {
        // Only the first open of a database in a run checks (and upgrades) its schema.
        checkTablesOnce(db, dialect,
                        choice.databaseName + u'@' + choice.server.host + u':' + QString::number(choice.server.port));
    } catch (const DbError&) {
        db.close();
        throw;
    }
    s.opened = choice;
    s.dialect = dialect;
    s.readOnly = choice.readOnly;
}

bool usesSqlite()
{
    return state().dialect.engine() == Engine::SQLite;
}

} // namespace

void installDatabaseHooks(DatabaseHooks hooks)
{
    hookStore() = std::move(hooks);
}

const DatabaseHooks& databaseHooks()
{
    return hookStore();
}

void forgetCheckedDatabases()
{
    checkedDatabases().clear();
}

void configureConnection(const ConnectionSettings& settings)
{
    discardConnection();
    state().settings = settings;
    forgetCheckedDatabases();
}

const ConnectionSettings& connectionSettings()
{
    return state().settings;
}

void OpenDBConnection()
{
    ConnectionState& s = state();
    if (s.inUse)
        throw DbError(QStringLiteral("The database connection is already open."));
    const DriverChoice choice = chooseDriver(s.settings);
    if (isPhysicallyOpen()) {
        if (choice.keepOpen && choice.sameTarget(s.opened)) {
            s.inUse = true;
            bool alive = false;
            {
                const StatementWatch watch;
                alive = stillAnswers(physicalDatabase());
            }
            if (alive)
                return;
            s.inUse = false;
        }
        closePhysically();
    }
    openPhysically(choice);
    s.inUse = true;
}

void CloseDBConnection()
{
    ConnectionState& s = state();
    s.inUse = false;
    if (!s.opened.keepOpen)
        closePhysically();
}

void discardConnection()
{
    state().inUse = false;
    closePhysically();
}

bool isConnectionOpen()
{
    return state().inUse && isPhysicallyOpen();
}

QSqlDatabase sharedDatabase()
{
    if (!isConnectionOpen())
        throw DbError(QStringLiteral("The database connection is not open."));
    return physicalDatabase();
}

const Dialect& currentDialect()
{
    return state().dialect;
}

bool isDatabaseReadOnly()
{
    return state().readOnly;
}

void setServerPasswordPrompt(PasswordPrompt prompt)
{
    state().passwordPrompt = std::move(prompt);
}

void forgetServerPassword()
{
    state().serverPassword.reset();
}

ConnectionScope::ConnectionScope() : m_exceptions(std::uncaught_exceptions())
{
    OpenDBConnection();
}

ConnectionScope::~ConnectionScope()
{
    if (std::uncaught_exceptions() > m_exceptions)
        discardConnection();
    else
        CloseDBConnection();
}

Transaction::Transaction()
{
    QSqlDatabase db = sharedDatabase();
    if (isDatabaseReadOnly()) {
        throw DbError(DbFailure::ReadOnly,
                      QStringLiteral("The database file or its folder cannot be written, so it was opened for "
                                     "reading only."));
    }
    const StatementWatch watch;
    QString error;
    // SQLite would otherwise take the write lock only at the first write, and a
    // transaction that has already read cannot wait for it then: it fails at once.
    const bool started = usesSqlite() ? tryStatement(db, QStringLiteral("BEGIN IMMEDIATE"), &error) : db.transaction();
    if (!started) {
        if (error.isEmpty())
            error = db.lastError().text();
        throw DbError(QStringLiteral("Could not start a transaction: %1").arg(error));
    }
    const QString level = currentDialect().writeIsolationStatement();
    if (!level.isEmpty() && !tryStatement(db, level, &error)) {
        db.rollback();
        throw DbError(QStringLiteral("Could not start a transaction: %1").arg(error));
    }
    state().transactionOpen = true;
}

Transaction::~Transaction()
{
    state().transactionOpen = false;
    if (m_done || !isConnectionOpen())
        return;
    QSqlDatabase db = sharedDatabase();
    if (usesSqlite())
        tryStatement(db, QStringLiteral("ROLLBACK"));
    else
        db.rollback();
}

void Transaction::commit()
{
    QSqlDatabase db = sharedDatabase();
    const StatementWatch watch;
    QString error;
    bool conflict = false;
    bool committed = false;
    if (usesSqlite()) {
        QSqlQuery q(db);
        committed = q.exec(QStringLiteral("COMMIT"));
        error = q.lastError().text();
        conflict = !committed && currentDialect().isConcurrentWriteConflict(q.lastError());
    } else {
        committed = db.commit();
        conflict = !committed && currentDialect().isConcurrentWriteConflict(db.lastError());
    }
    m_done = true;
    state().transactionOpen = false;
    if (!committed) {
        if (error.isEmpty())
            error = db.lastError().text();
        if (usesSqlite())
            tryStatement(db, QStringLiteral("ROLLBACK"));
        else
            db.rollback();
        const QString message = QStringLiteral("Could not save the changes: %1").arg(error);
        if (conflict)
            throw ConcurrentWriteError(message);
        throw DbError(message);
    }
}

void retryConcurrentWrite(const std::function<void()>& write)
{
    for (int tries = 1;; ++tries) {
        try {
            write();
            return;
        } catch (const ConcurrentWriteError&) {
            if (tries >= kWriteTries)
                throw;
        }
        ++state().retries;
        pauseBeforeTry(tries);
    }
}

void runTransaction(const std::function<void()>& work)
{
    retryConcurrentWrite([&work] {
        Transaction transaction;
        work();
        transaction.commit();
    });
}

bool isTransactionOpen()
{
    return state().transactionOpen;
}

int concurrentWriteRetries()
{
    return state().retries;
}

} // namespace data
