#include "support/TestDatabase.h"

#include "DatabaseBuilder.h"
#include "data/Connection.h"
#include "data/Sql.h"
#include "support/StrictAnswers.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <odbcinst.h>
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

} // namespace

// unixODBC caches the values it read from its ini files and drops the cache only when
// it writes an ini itself (a failed write keeps it); a write that changes nothing makes
// it read our files afresh. The user file stands in when a test made the system one
// unwritable.
void TestDatabase::reloadOdbcConfiguration()
{
    UWORD mode = ODBC_BOTH_DSN;
    SQLGetConfigMode(&mode);
    for (UWORD scope : {UWORD(ODBC_SYSTEM_DSN), UWORD(ODBC_USER_DSN)}) {
        SQLSetConfigMode(scope);
        if (SQLWritePrivateProfileString("QuorvendaleTestNoSuchSection", nullptr, nullptr, "odbc.ini"))
            break;
    }
    SQLSetConfigMode(mode);
}

TestDatabase::TestDatabase() : TestDatabase(Options{}) {}

TestDatabase::TestDatabase(const Options& options) : m_oldSysIni(qgetenv("ODBCSYSINI")), m_oldIni(qgetenv("ODBCINI"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    writeOdbcConfiguration(options.registerDataSource);
    if (options.createFile) {
        BuildOptions build;
        build.databaseFile = databaseFile();
        build.sourceDir = QStringLiteral(QV_SOURCE_DIR "/db");
        build.adminPassword = adminPassword();
        build.withSeedRows = options.seedRows;
        const QString failure = buildDatabase(build);
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
    }
    data::ConnectionSettings settings;
    settings.forceOdbc = options.forceOdbc;
    data::configureConnection(settings);
}

TestDatabase::~TestDatabase()
{
    data::CloseDBConnection();
    qputenv("ODBCSYSINI", m_oldSysIni);
    qputenv("ODBCINI", m_oldIni);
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

void TestDatabase::writeOdbcConfiguration(bool registerDataSource)
{
    writeFile(odbcFolder().filePath(QStringLiteral("odbcinst.ini")),
              QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1\nSetup=%1\nUsageCount=1\n")
                  .arg(sqliteOdbcDriverPath()));
    QString dsn;
    if (registerDataSource) {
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
}
