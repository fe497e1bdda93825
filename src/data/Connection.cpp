/*
 * Manages one named, shared Qt SQL connection. configureConnection stores the settings, closing
 * any open connection and forgetting checked schemas. OpenDBConnection picks a driver with
 * chooseDriver, reuses or replaces the named QSqlDatabase, opens it, records the dialect and runs
 * the schema check. ConnectionScope pairs an open with a close, and Transaction pairs a begin with
 * a rollback unless committed. Opening an already open connection throws, so scopes cannot nest.
 */
#include "data/Connection.h"

#include "data/DbError.h"
#include "data/OdbcConfig.h"
#include "data/SchemaUpgrade.h"

#include <QFileInfo>
#include <QSqlError>

namespace data {
namespace {

const QString kConnectionName = QStringLiteral("quorvendale-shared");

// Function-local statics hold the settings and the dialect, shared by every caller and created on
// first use.
ConnectionSettings& settingsStorage()
{
    static ConnectionSettings settings;
    return settings;
}

Dialect& dialectStorage()
{
    static Dialect dialect;
    return dialect;
}

struct DriverChoice {
    QString qtDriver;
    QString databaseName;
    QString options;
    Engine engine = Engine::Other;
};

// The match ignores case: "SQLite3" matches exactly, and "sqlite3odbc.dll" matches by containment.
bool isSqlite3OdbcDriver(const QString& driver)
{
    const QString name = driver.toLower();
    return name == QLatin1String("sqlite3") || name.contains(QLatin1String("sqlite3odbc"));
}

// The one place that decides which Qt driver serves the data source.
DriverChoice chooseDriver(const ConnectionSettings& settings)
{
    DriverChoice choice;
    // An unknown data source gives an empty driver name and always falls through to QODBC.
    const auto info = findDataSource(settings.dataSourceName);
    const QString driver = info ? info->driver : QString();
    choice.engine = Dialect::engineForDriverName(driver);
    // A data source is opened directly with QSQLITE only when it is known, ODBC is not forced, its
    // driver is the SQLite3 ODBC one and it names a file. The busy timeout is 10000 milliseconds.
    if (info && !settings.forceOdbc && isSqlite3OdbcDriver(driver) && !info->database.isEmpty()) {
        choice.qtDriver = QStringLiteral("QSQLITE");
        choice.databaseName = info->database;
        choice.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000");
        return choice;
    }
    choice.qtDriver = QStringLiteral("QODBC");
    // QODBC adds "DSN=" itself when given a bare name.
    choice.databaseName = settings.dataSourceName;
    return choice;
}

QString& lastQtDriver()
{
    static QString driver;
    return driver;
}

QSqlDatabase databaseFor(const DriverChoice& choice)
{
    // An existing connection is reused only when its driver matches. Passing false to database()
    // looks it up without opening it.
    if (QSqlDatabase::contains(kConnectionName)) {
        QSqlDatabase existing = QSqlDatabase::database(kConnectionName, false);
        if (existing.driverName() == choice.qtDriver)
            return existing;
    }
    // The copy from the check above has gone out of scope by now, which removeDatabase needs to
    // release the connection.
    if (QSqlDatabase::contains(kConnectionName))
        QSqlDatabase::removeDatabase(kConnectionName);
    return QSqlDatabase::addDatabase(choice.qtDriver, kConnectionName);
}

} // namespace

void configureConnection(const ConnectionSettings& settings)
{
    // Closing first makes the next open use the new settings. Forgetting checked schemas makes
    // that open check the schema again.
    if (isConnectionOpen())
        CloseDBConnection();
    settingsStorage() = settings;
    forgetCheckedSchemas();
}

const ConnectionSettings& connectionSettings()
{
    return settingsStorage();
}

void OpenDBConnection()
{
    if (isConnectionOpen())
        throw DbError(QStringLiteral("The database connection is already open."));
    const DriverChoice choice = chooseDriver(settingsStorage());
    // This check matters because QSQLITE would otherwise create an empty file at that path.
    if (choice.qtDriver == QLatin1String("QSQLITE") && !QFileInfo::exists(choice.databaseName)) {
        // The native driver would quietly create an empty file; report it as ODBC would.
        throw DbError(QStringLiteral("The database file %1 does not exist.").arg(choice.databaseName));
    }
    QSqlDatabase db = databaseFor(choice);
    db.setDatabaseName(choice.databaseName);
    db.setConnectOptions(choice.options);
    if (!db.open()) {
        const QString error = db.lastError().text();
        db.close();
        throw DbError(QStringLiteral("Could not open the database: %1").arg(error));
    }
    // The dialect is set only after a successful open. Before any open, currentDialect returns a
    // default-constructed Dialect.
    dialectStorage() = Dialect(choice.engine);
    lastQtDriver() = choice.qtDriver;
    // A failed schema check closes the connection before rethrowing, so a later open is not
    // refused as already open.
    try {
        checkSchemaOnce(db, dialectStorage(), choice.databaseName);
    } catch (const DbError&) {
        db.close();
        throw;
    }
}

void CloseDBConnection()
{
    // Closing leaves the connection registered, so databaseFor can reuse it. When nothing is
    // registered, this is a no-op.
    if (!QSqlDatabase::contains(kConnectionName))
        return;
    QSqlDatabase::database(kConnectionName, false).close();
}

bool isConnectionOpen()
{
    return QSqlDatabase::contains(kConnectionName) && QSqlDatabase::database(kConnectionName, false).isOpen();
}

QSqlDatabase sharedDatabase()
{
    if (!isConnectionOpen())
        throw DbError(QStringLiteral("The database connection is not open."));
    return QSqlDatabase::database(kConnectionName, false);
}

const Dialect& currentDialect()
{
    return dialectStorage();
}

// When opening throws, the object is never constructed and its destructor's close does not run.
ConnectionScope::ConnectionScope()
{
    OpenDBConnection();
}

ConnectionScope::~ConnectionScope()
{
    CloseDBConnection();
}

Transaction::Transaction()
{
    QSqlDatabase db = sharedDatabase();
    // A failed begin throws from the constructor, so the destructor's rollback never runs.
    if (!db.transaction())
        throw DbError(QStringLiteral("Could not start a transaction: %1").arg(db.lastError().text()));
}

Transaction::~Transaction()
{
    // The destructor rolls back only when the transaction was not committed and the connection is
    // still open.
    if (!m_done && isConnectionOpen())
        sharedDatabase().rollback();
}

void Transaction::commit()
{
    QSqlDatabase db = sharedDatabase();
    // A failed commit is rolled back and marked done, so the destructor does not roll back a
    // second time.
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        m_done = true;
        throw DbError(QStringLiteral("Could not save the changes: %1").arg(error));
    }
    m_done = true;
}

} // namespace data
