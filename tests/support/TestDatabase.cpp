#include "support/TestDatabase.h"

#include "DatabaseBuilder.h"
#include "data/accounts/PasswordHash.h"
#include "data/engine/Connection.h"
#include "data/engine/OdbcConfig.h"
#include "data/engine/Sql.h"
#include "data/schema/SchemaUpgrade.h"
#include "data/schema/TableRows.h"
#include "search/ResultsLoad.h"
#include "support/StrictAnswers.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <stdexcept>

namespace {

void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("cannot write " + path).toStdString());
    file.write(text.toUtf8());
}

// unixODBC reads ODBCSYSINI once per process and keeps the path, so every fixture
// of a test process shares one configuration folder and rewrites its files.
QTemporaryDir& odbcFolder()
{
    static QTemporaryDir folder;
    return folder;
}

QString environment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The data source entry (or connection string keys) of a database on the test server.
QString serverKeys(const QString& database, const QString& separator)
{
    return QStringList{QStringLiteral("Servername=") + environment("QV_TEST_PGHOST", QStringLiteral("127.0.0.1")),
                       QStringLiteral("Port=") + environment("QV_TEST_PGPORT", QStringLiteral("5432")),
                       QStringLiteral("Username=") + environment("QV_TEST_PGUSER", QStringLiteral("postgres")),
                       QStringLiteral("Database=") + database}
        .join(separator);
}

} // namespace

TestDatabase::Engine TestDatabase::engine()
{
    return qEnvironmentVariable("QV_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0
               ? Engine::PostgreSQL
               : Engine::SQLite;
}

QString TestDatabase::serverConnectionString(const QString& database)
{
    return QStringLiteral("Driver={PostgreSQL Unicode};") + serverKeys(database, QStringLiteral(";"));
}

QString TestDatabase::serverAddress() const
{
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
        .arg(environment("QV_TEST_PGHOST", QStringLiteral("127.0.0.1")),
             environment("QV_TEST_PGPORT", QStringLiteral("5432")),
             environment("QV_TEST_PGUSER", QStringLiteral("postgres")), m_serverDatabase);
}

int TestDatabase::schemaVersion() const
{
    const QString name = QStringLiteral("test-schema-version");
    int version = -1;
    {
        QSqlDatabase direct = separateConnection(name);
        version = data::readSchemaVersion(
            direct, data::Dialect(onPostgreSql() ? data::Engine::PostgreSQL : data::Engine::SQLite));
        direct.close();
    }
    QSqlDatabase::removeDatabase(name);
    return version;
}

QSqlDatabase TestDatabase::separateConnection(const QString& connectionName) const
{
    QSqlDatabase db;
    if (onPostgreSql()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        db.setDatabaseName(serverConnectionString(m_serverDatabase));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(databaseFile());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    return db;
}

void TestDatabase::runOnServer(const QString& sql)
{
    const QString name = QStringLiteral("quorvendale-test-server");
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(serverConnectionString(QStringLiteral("postgres")));
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(sql))
                failure = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty())
        throw std::runtime_error((sql + QStringLiteral(": ") + failure).toStdString());
}

// unixODBC caches the values it read from its ini files and drops the cache only when
// it writes an ini itself (a failed write keeps it); a write that changes nothing makes
// it read our files afresh. The user file stands in when a test made the system one
// unwritable.
void TestDatabase::reloadOdbcConfiguration()
{
    data::rereadDataSources();
}

TestDatabase::TestDatabase() : TestDatabase(Options{}) {}

TestDatabase::TestDatabase(const Options& options) : m_oldSysIni(qgetenv("ODBCSYSINI")), m_oldIni(qgetenv("ODBCINI"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    data::useProgramSchema();
    if (onPostgreSql())
        createServerDatabase();
    writeOdbcConfiguration(options.registerDataSource);
    if (options.createFile) {
        BuildOptions build;
        if (onPostgreSql())
            build.connectionString = serverAddress();
        else
            build.databaseFile = databaseFile();
        build.sourceDir = QStringLiteral(QV_SOURCE_DIR "/db");
        build.adminPassword = adminPassword();
        build.withSeedRows = options.seedRows;
        const QString failure = buildDatabase(build).failure;
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
    }
    data::ConnectionSettings settings;
    settings.forceOdbc = options.forceOdbc;
    data::configureConnection(settings);
    // The fixture's data source names the superuser as its fixed login, whose desk
    // checks the stored password; a server database stores none for its first
    // administrator, who logs in with a server login of their own.
    if (options.createFile && options.registerDataSource && onPostgreSql())
        execute(QStringLiteral("update logindata set Password = ? where Username = 'admin'"),
                {data::hashPassword(adminPassword())});
}

TestDatabase::~TestDatabase()
{
    // A server link would otherwise outlive the fixture's database.
    data::discardConnection();
    if (!m_serverDatabase.isEmpty()) {
        // The shared connection and anything a test left open are closed by force.
        try {
            runOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_serverDatabase));
        } catch (const std::exception& error) {
            qWarning("%s", error.what());
        }
    }
    qputenv("ODBCSYSINI", m_oldSysIni);
    qputenv("ODBCINI", m_oldIni);
}

void TestDatabase::createServerDatabase()
{
    // The driver must be known before the first connection to the server.
    writeOdbcConfiguration(false);
    m_serverDatabase = QStringLiteral("qv_test_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    // Copied file by file: the default (through the log) sends each new database whole to
    // the standby, several megabytes for every test.
    runOnServer(QStringLiteral("CREATE DATABASE %1 STRATEGY = FILE_COPY").arg(m_serverDatabase));
}

QString TestDatabase::databaseFile() const
{
    return m_dir.filePath(QStringLiteral("Quorvendale.mdb"));
}

QString TestDatabase::systemIniFile() const
{
    return odbcFolder().filePath(QStringLiteral("odbc.ini"));
}

QString TestDatabase::userIniFile() const
{
    return odbcFolder().filePath(QStringLiteral("user-odbc.ini"));
}

QString TestDatabase::sqliteOdbcDriverPath()
{
    for (const QString& dir :
         {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc"), QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc"),
          QStringLiteral("/usr/lib/odbc"), QStringLiteral("/usr/lib64")}) {
        const QString path = dir + QStringLiteral("/libsqlite3odbc.so");
        if (QFileInfo::exists(path))
            return path;
    }
    return QStringLiteral("libsqlite3odbc.so");
}

QString TestDatabase::postgreSqlOdbcDriverPath()
{
    for (const QString& dir : {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc"),
                               QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc"), QStringLiteral("/usr/lib/odbc")}) {
        const QString path = dir + QStringLiteral("/psqlodbcw.so");
        if (QFileInfo::exists(path))
            return path;
    }
    return QStringLiteral("psqlodbcw.so");
}

void TestDatabase::writeOdbcConfiguration(bool registerDataSource)
{
    writeFile(odbcFolder().filePath(QStringLiteral("odbcinst.ini")),
              QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1\nSetup=%1\nUsageCount=1\n\n"
                             "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode version)\n"
                             "Driver=%2\nUsageCount=1\n")
                  .arg(sqliteOdbcDriverPath(), postgreSqlOdbcDriverPath()));
    QString dsn;
    if (registerDataSource && onPostgreSql()) {
        dsn = QStringLiteral("[Quorvendale]\nDriver=PostgreSQL Unicode\n%1\n")
                  .arg(serverKeys(m_serverDatabase, QStringLiteral("\n")));
    } else if (registerDataSource) {
        dsn = QStringLiteral("[Quorvendale]\nDriver=SQLite3\nDatabase=%1\nTimeout=10000\nJournalMode=WAL\nNoCreat=1\n")
                  .arg(databaseFile());
    }
    writeFile(systemIniFile(), dsn);
    writeFile(userIniFile(), QString());
    qputenv("ODBCSYSINI", QFile::encodeName(odbcFolder().path()));
    qputenv("ODBCINI", QFile::encodeName(userIniFile()));
    reloadOdbcConfiguration();
}

qint64 TestDatabase::execute(const QString& sql, const QVariantList& params)
{
    data::ConnectionScope connection;
    return data::execute(sql, params);
}

data::RecordSet TestDatabase::query(const QString& sql, const QVariantList& params)
{
    data::ConnectionScope connection;
    return data::query(sql, params);
}

qint64 TestDatabase::count(const QString& sql, const QVariantList& params)
{
    data::ConnectionScope connection;
    return data::count(sql, params);
}

void TestDatabase::refuseWrites(const QString& operation, const QString& message)
{
    const QString quoted = QString(message).replace(u'\'', QStringLiteral("''"));
    if (!onPostgreSql()) {
        execute(QStringLiteral("create trigger refuse_%1 before %1 on ClientDetails "
                               "begin select raise(abort, '%2'); end")
                    .arg(operation, quoted));
        return;
    }
    execute(QStringLiteral("create function refuse_%1() returns trigger language plpgsql as "
                           "$$ begin raise exception '%2'; end $$")
                .arg(operation, quoted));
    execute(QStringLiteral("create trigger refuse_%1 before %1 on ClientDetails for each row execute function "
                           "refuse_%1()")
                .arg(operation));
}

void TestDatabase::allowWrites(const QString& operation)
{
    execute(QStringLiteral("drop trigger if exists refuse_%1%2")
                .arg(operation, onPostgreSql() ? QStringLiteral(" on ClientDetails") : QString()));
}

qint64 TestDatabase::addClient(const QString& name, const QString& company, qint16 statusId, qint16 cityId)
{
    data::ConnectionScope connection;
    return data::insertRow(QStringLiteral("ClientDetails"),
                           {QStringLiteral("ClientName"), QStringLiteral("Company"), QStringLiteral("StatusID"),
                            QStringLiteral("City"), QStringLiteral("Comments")},
                           {name, company, statusId, cityId, QStringLiteral("")});
}

void prepareWidgetTests()
{
    ui::MessageBox::setRecording(true);
    failOnUnansweredQuestions();
    // Modal screens are shown without blocking; the test acts on them and hides them.
    ui::Screens::setModalRunner([](QWidget* screen) { screen->show(); });
    // A results screen is complete once built; the tests of arriving rows say otherwise.
    search::ResultsLoad::waitForWholeLoads(true);
    // A login on a server keeps the person's copy for working offline in the user's data
    // folder: the tests' copies go to a folder of their own, never the user's.
    static QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
}
