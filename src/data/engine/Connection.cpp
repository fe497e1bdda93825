#include "data/engine/Connection.h"

#include "data/engine/DatabaseHooks.h"
#include "data/engine/DbError.h"
#include "data/engine/OdbcConfig.h"
#include "data/engine/ServerLogin.h"
#include "data/engine/StatementWatch.h"
#include "data/engine/WriteErrors.h"
#include "data/offline/OfflineMode.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <mutex>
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

// What every thread shares: where the data source is reached and the password the
// user gave. Settings change only while no other thread works (at start, in tests).
struct SharedState {
    std::mutex mutex;
    ConnectionSettings settings;
    PasswordPrompt passwordPrompt;
    std::optional<QString> serverPassword; // the user's answer, for this run only
    QString unreplayedWrite;               // the primary's log position after our last write
    // Who logged in, on a data source where each person connects as themselves.
    QString personUser;
    QString personPassword;
    std::atomic<int> retries{0};
};

SharedState& shared()
{
    static SharedState s;
    return s;
}

std::optional<QString> rememberedPassword()
{
    std::lock_guard lock(shared().mutex);
    return shared().serverPassword;
}

void rememberPassword(std::optional<QString> password)
{
    std::lock_guard lock(shared().mutex);
    shared().serverPassword = std::move(password);
}

// On a data source where each person connects as themselves, the login screen's
// name and password replace whatever the data source or the password file would give.
void applyPersonLogin(ServerLogin& login)
{
    if (!login.asPerson)
        return;
    std::lock_guard lock(shared().mutex);
    login.user = shared().personUser;
    login.password = shared().personPassword;
}

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

std::atomic<int> workerConnections{0};

// Each thread has a physical connection of its own (a Qt connection may only be used
// by the thread that made it): the window's thread keeps the program's shared one,
// and work moved off it to another thread gets one with the same settings, so the
// window never waits for that work's statements nor sees its transaction.
struct ConnectionState {
    QString connectionName;
    bool windowThread = true;
    Dialect dialect;
    DriverChoice opened; // what the physical connection was opened with
    bool inUse = false;  // a handler has it open
    bool readOnly = false;
    bool transactionOpen = false;

    ConnectionState() : windowThread(onWindowThread())
    {
        connectionName =
            windowThread ? kConnectionName : kConnectionName + QStringLiteral("-worker-%1").arg(++workerConnections);
    }
    ~ConnectionState()
    {
        // The window's connection lives as long as the program; a worker's goes with it.
        if (!windowThread)
            release();
    }
    ConnectionState(const ConnectionState&) = delete;
    ConnectionState& operator=(const ConnectionState&) = delete;

    void release()
    {
        forgetStatementInterruption();
        inUse = false;
        transactionOpen = false;
        if (!QSqlDatabase::contains(connectionName))
            return;
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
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
    thread_local ConnectionState s;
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
    applyPersonLogin(choice.server);
    choice.databaseName = choice.server.database;
    choice.options =
        serverConnectOptions(choice.server, settings.connectTimeoutSeconds, serverStatementTimeoutMs(settings));
    return choice;
}

DriverChoice odbc(const ConnectionSettings& settings, const std::optional<DataSourceInfo>& info, Engine engine)
{
    DriverChoice choice;
    choice.qtDriver = QStringLiteral("QODBC");
    choice.engine = engine;
    choice.keepOpen = engine == Engine::PostgreSQL;
    if (info && engine == Engine::PostgreSQL) {
        choice.server = readServerLogin(info->scope, settings.dataSourceName); // to name it when asking
        applyPersonLogin(choice.server);
    }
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

QString connectionName()
{
    return state().connectionName;
}

QSqlDatabase physicalDatabase()
{
    return QSqlDatabase::database(connectionName(), false);
}

bool isPhysicallyOpen()
{
    return QSqlDatabase::contains(connectionName()) && physicalDatabase().isOpen();
}

void closePhysically()
{
    if (QSqlDatabase::contains(connectionName()))
        physicalDatabase().close();
}

QSqlDatabase databaseFor(const DriverChoice& choice)
{
    if (QSqlDatabase::contains(connectionName())) {
        QSqlDatabase existing = physicalDatabase();
        if (existing.driverName() == choice.qtDriver)
            return existing;
    }
    if (QSqlDatabase::contains(connectionName()))
        QSqlDatabase::removeDatabase(connectionName());
    return QSqlDatabase::addDatabase(choice.qtDriver, connectionName());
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

bool isMissingRole(const QString& error)
{
    return error.contains(QLatin1String("role \"")) && error.contains(QLatin1String("does not exist"));
}

// The prompt is a dialog, which only the window's thread may show; a worker asks it
// there and waits for the answer (the window's thread keeps its event loop running
// while work runs elsewhere).
std::optional<QString> askForPassword(const QString& user, const QString& server)
{
    PasswordPrompt prompt;
    {
        std::lock_guard lock(shared().mutex);
        prompt = shared().passwordPrompt;
    }
    if (!prompt)
        return std::nullopt;
    if (onWindowThread())
        return prompt(user, server);
    std::optional<QString> answer;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { answer = prompt(user, server); }, Qt::BlockingQueuedConnection);
    return answer;
}

// Tries to open; on a server that wants a password nobody gave, asks the user once
// and keeps the answer for the rest of the run.
bool tryOpen(QSqlDatabase& db, const DriverChoice& choice, QString& error)
{
    db.setDatabaseName(choice.uri.isEmpty() ? choice.databaseName : choice.uri);
    db.setConnectOptions(choice.options);
    if (choice.engine == Engine::PostgreSQL) {
        const bool native = choice.qtDriver == QLatin1String("QPSQL");
        db.setHostName(native ? choice.server.host : QString());
        db.setPort(native ? choice.server.port : -1);
        // QODBC hands a user name and password on as UID and PWD.
        db.setUserName(native || choice.server.asPerson ? choice.server.user : QString());
        if (choice.server.asPerson)
            db.setPassword(choice.server.password);
        else
            db.setPassword(rememberedPassword().value_or(native ? choice.server.password : QString()));
    }
    if (db.open())
        return true;
    error = db.lastError().text();
    db.close();
    // A person's password is the one typed on the login screen: a refusal is a failed
    // login, never a question.
    if (choice.engine != Engine::PostgreSQL || choice.server.asPerson || !wantsPassword(error))
        return false;
    // A password the user gave that the server refused is asked for again.
    const std::optional<QString> answer = askForPassword(choice.server.user, describeServer(choice.server));
    if (!answer)
        return false;
    rememberPassword(*answer);
    db.setPassword(*answer);
    if (db.open())
        return true;
    error = db.lastError().text();
    db.close();
    // A refused answer is asked for again at the next action; an accepted one stays
    // whatever else went wrong.
    if (wantsPassword(error))
        rememberPassword(std::nullopt);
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

// Guards the set above, and keeps a second thread that opens the same database
// waiting until the first has finished checking (and upgrading) its tables.
std::mutex& checkMutex()
{
    static std::mutex mutex;
    return mutex;
}

void checkTablesOnce(QSqlDatabase& db, const Dialect& dialect, const QString& databaseName)
{
    std::lock_guard lock(checkMutex());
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
    if (choice.server.asPerson && choice.server.user.isEmpty())
        throw DbError(DbFailure::AccessDenied, QStringLiteral("Nobody has logged in to the database server yet."));
    QSqlDatabase db = databaseFor(choice);
    QString error;
    if (!tryOpen(db, choice, error)) {
        // The server may say that no such login exists where a password check could
        // not be made (trusted connections); either way the person did not get in.
        const bool refusedPerson = choice.server.asPerson && (wantsPassword(error) || isMissingRole(error));
        throw DbError(refusedPerson ? DbFailure::AccessDenied : classifyFailure(error),
                      QStringLiteral("Could not open the database: %1").arg(error));
    }
    if (choice.qtDriver == QLatin1String("QODBC") && choice.engine == Engine::PostgreSQL) {
        const QString limit =
            QStringLiteral("set statement_timeout = %1").arg(serverStatementTimeoutMs(connectionSettings()));
        if (!tryStatement(db, limit, &error)) {
            db.close();
            throw DbError(QStringLiteral("Could not open the database: %1").arg(error));
        }
    }
    const Dialect dialect(choice.engine);
    try {
        // Only the first open of a database in a run checks (and upgrades) its schema.
        checkTablesOnce(db, dialect, choice.databaseName + u'@' + choice.server.host + u':' + portText(choice.server));
    } catch (const DbError&) {
        db.close();
        throw;
    }
    s.opened = choice;
    s.dialect = dialect;
    s.readOnly = choice.readOnly;
}

// Only a server that cannot be reached sends the work to the person's copy: a refused
// login or a fault of the server's own must be seen as what it is.
bool canFallBackToCopy(const DriverChoice& choice, const DbError& error, const QString& copy)
{
    return !copy.isEmpty() && choice.engine == Engine::PostgreSQL && QFileInfo::exists(copy) &&
           offline::meansServerOutOfReach(error.failure());
}

bool usesSqlite()
{
    return state().dialect.engine() == Engine::SQLite;
}

// After a write on a primary with standbys: notes where the primary's log stands, so
// this desk's next search does not miss what it just saved. A failure to ask is no
// failure of the write; the search then may briefly not show it.
void noteWriteForStandby()
{
    const ConnectionState& s = state();
    if (s.dialect.engine() != Engine::PostgreSQL || !hasStandby(s.opened.server))
        return;
    const StatementWatch watch;
    QSqlQuery q(physicalDatabase());
    if (!q.exec(QStringLiteral("select pg_current_wal_lsn()::text")) || !q.next())
        return;
    std::lock_guard lock(shared().mutex);
    shared().unreplayedWrite = q.value(0).toString();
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
    std::lock_guard lock(checkMutex());
    checkedDatabases().clear();
}

void configureConnection(const ConnectionSettings& settings)
{
    discardConnection();
    {
        std::lock_guard lock(shared().mutex);
        shared().settings = settings;
    }
    forgetCheckedDatabases();
}

const ConnectionSettings& connectionSettings()
{
    return shared().settings;
}

qint64 serverStatementTimeoutMs(const ConnectionSettings& settings)
{
    const qint64 limit = static_cast<qint64>(settings.statementTimeoutSeconds) * 1000;
    return limit - std::min<qint64>(2000, limit / 4);
}

void releaseThreadConnection()
{
    ConnectionState& s = state();
    if (s.windowThread)
        discardConnection();
    else
        s.release();
}

QString threadConnectionName()
{
    return connectionName();
}

void OpenDBConnection()
{
    ConnectionState& s = state();
    if (s.inUse)
        throw DbError(QStringLiteral("The database connection is already open."));
    const QString copy = offline::threadWantsServerOnly() ? QString() : offline::localCopyForFallback();
    const bool offlineNow = !copy.isEmpty() && offline::isWorkingOffline();
    const DriverChoice choice =
        offlineNow ? nativeSqlite(connectionSettings(), copy) : chooseDriver(connectionSettings());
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
    try {
        openPhysically(choice);
    } catch (const DbError& error) {
        if (offlineNow || !canFallBackToCopy(choice, error, copy))
            throw;
        openPhysically(nativeSqlite(connectionSettings(), copy));
        s.inUse = true;
        offline::enterOfflineMode(QDateTime::currentDateTimeUtc());
        return;
    }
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
    std::lock_guard lock(shared().mutex);
    shared().passwordPrompt = std::move(prompt);
}

void forgetServerPassword()
{
    rememberPassword(std::nullopt);
}

std::optional<QString> serverReadConnectionString(ServerRole role)
{
    const ConnectionSettings& settings = connectionSettings();
    // While offline, searches read the copy through the thread's own connection.
    if (settings.forceOdbc || (offline::isWorkingOffline() && !offline::threadWantsServerOnly()))
        return std::nullopt;
    const std::optional<ServerLogin> login = serverLoginInUse();
    if (!login)
        return std::nullopt;
    return serverConnectionString(*login, role, settings.connectTimeoutSeconds, serverStatementTimeoutMs(settings));
}

QString unreplayedWritePosition()
{
    std::lock_guard lock(shared().mutex);
    return shared().unreplayedWrite;
}

void standbyReplayed(const QString& position)
{
    std::lock_guard lock(shared().mutex);
    if (shared().unreplayedWrite == position)
        shared().unreplayedWrite.clear();
}

std::optional<ServerLogin> serverLoginInUse()
{
    const ConnectionSettings& settings = connectionSettings();
    const auto info = findDataSource(settings.dataSourceName);
    if (!info || Dialect::engineForDriverName(info->driver) != Engine::PostgreSQL)
        return std::nullopt;
    ServerLogin login = readServerLogin(info->scope, settings.dataSourceName);
    if (const auto given = rememberedPassword())
        login.password = *given;
    applyPersonLogin(login);
    return login;
}

bool logsInAsPerson()
{
    const auto login = serverLoginInUse();
    return login && login->asPerson;
}

void setPersonLogin(const QString& user, const QString& password)
{
    std::lock_guard lock(shared().mutex);
    shared().personUser = user;
    shared().personPassword = password;
}

void forgetPersonLogin()
{
    discardConnection();
    setPersonLogin(QString(), QString());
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
    const StatementWatch watch(StatementWatch::Commit);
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
    noteWriteForStandby();
}

namespace {

void retryRace(const std::function<void()>& write)
{
    for (int tries = 1;; ++tries) {
        try {
            write();
            return;
        } catch (const ConcurrentWriteError&) {
            if (tries >= kWriteTries)
                throw;
        }
        ++shared().retries;
        pauseBeforeTry(tries);
    }
}

} // namespace

void retryConcurrentWrite(const std::function<void()>& write)
{
    retryRace(write);
    if (!isTransactionOpen())
        noteWriteForStandby();
}

void runTransaction(const std::function<void()>& work)
{
    // The commit notes the write for the standby.
    retryRace([&work] {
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
    return shared().retries;
}

} // namespace data
