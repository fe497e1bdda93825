#include "DatabaseBuilder.h"

#include "FileSnapshot.h"
#include "SeedRows.h"
#include "ServerAddress.h"
#include "data/accounts/PasswordHash.h"
#include "data/accounts/ServerRoles.h"
#include "data/engine/DbError.h"
#include "data/engine/Dialect.h"
#include "data/engine/OdbcConfig.h"
#include "data/schema/SchemaUpgrade.h"
#include "data/schema/UpgradeNotes.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

namespace {

const QString kConnection = QStringLiteral("quorvendale-initdb");

void insertSeedRows(QSqlDatabase& db, const data::Dialect& dialect, const SeedRows& seed)
{
    QHash<QString, qint64> countryIds;
    for (const QString& country : seed.countries) {
        data::runStatement(db, QStringLiteral("insert into Country (CountryName) values (?)"), {country});
        countryIds.insert(country, data::queryValue(db, dialect.lastInsertIdQuery()).toLongLong());
    }
    for (const auto& [country, city] : seed.cities) {
        data::runStatement(db, QStringLiteral("insert into City (CityName, CountryID) values (?, ?)"),
                           {city, countryIds.value(country)});
    }
    for (const QString& status : seed.statuses)
        data::runStatement(db, QStringLiteral("insert into Status (Status) values (?)"), {status});
}

void fillNewDatabase(QSqlDatabase& db, const data::Dialect& dialect, const BuildOptions& options)
{
    if (options.withSeedRows)
        insertSeedRows(db, dialect, readSeedRows(options.sourceDir + QStringLiteral("/seed")));
    // On a server the first administrator's server login holds the password (see
    // giveFirstAdministratorLogin); the account stores none.
    const QVariant password = dialect.engine() == data::Engine::PostgreSQL
                                  ? QVariant(QMetaType::fromType<QString>())
                                  : QVariant(data::hashPassword(options.adminPassword));
    data::runStatement(db, QStringLiteral("insert into logindata (Username, Password, Usertype) values (?, ?, ?)"),
                       {options.adminUserName, password, QStringLiteral("Administrator")});
}

struct Target {
    QString qtDriver;
    QString databaseName;
    data::Engine engine = data::Engine::SQLite;
};

Target targetOf(const BuildOptions& options)
{
    if (!options.databaseFile.isEmpty())
        return {QStringLiteral("QSQLITE"), options.databaseFile, data::Engine::SQLite};
    if (!options.dataSource.isEmpty()) {
        const auto info = data::findDataSource(options.dataSource);
        if (!info)
            throw data::DbError(QStringLiteral("there is no ODBC data source named %1").arg(options.dataSource));
        const data::Engine engine = data::Dialect::engineForDriverName(info->driver);
        // QODBC reads a bare name as a data source name.
        return {QStringLiteral("QODBC"), options.dataSource, engine};
    }
    QString problem;
    const std::optional<QString> odbc = odbcConnectionString(options.connectionString, &problem);
    if (!odbc)
        throw data::DbError(problem);
    return {QStringLiteral("QODBC"), *odbc, data::Engine::PostgreSQL};
}

// Statements after a copy find the rows faster once the server has looked at them.
void refreshStatistics(QSqlDatabase& db, const Target& target)
{
    if (target.engine != data::Engine::PostgreSQL)
        return;
    try {
        data::runStatement(db, QStringLiteral("analyze"));
    } catch (const data::DbError&) {
        // The server's own upkeep does it a little later.
    }
}

// Roles belong to the whole server, not to one database: two databases prepared at the
// same moment on one server (the test suite makes many side by side) may change the
// same role, and the server refuses the second change ("tuple concurrently updated")
// instead of waiting for the first; two grants of the same membership at once end the
// same way, as a duplicate in the server's table of memberships. The refused
// transaction was rolled back whole, so it is simply tried again (a grant that is
// already in place then changes nothing).
data::SchemaChange prepareRetryingRoleRaces(QSqlDatabase& db, const data::Dialect& dialect,
                                            const data::NewDatabaseFiller& fillNew,
                                            const data::NewDatabaseFiller& whenCurrent)
{
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            return data::prepareSchema(db, dialect, fillNew, whenCurrent);
        } catch (const std::exception& error) {
            const QString text = QString::fromUtf8(error.what());
            const bool roleRace =
                text.contains(u"tuple concurrently updated") || text.contains(u"pg_auth_members_role_member_index");
            if (attempt == kAttempts || !roleRace)
                throw;
            QThread::msleep(50 * attempt);
        }
    }
}

data::SchemaChange prepare(QSqlDatabase& db, const Target& target, const BuildOptions& options, BuildOutcome& outcome)
{
    if (!options.copyFrom.isEmpty() && target.engine != data::Engine::PostgreSQL)
        throw data::DbError(QStringLiteral("a file is copied onto a PostgreSQL server only"));
    // The file is read first: its problems are reported before the target is touched.
    std::optional<FileSnapshot> source;
    if (!options.copyFrom.isEmpty())
        source.emplace(options.copyFrom);
    if (!db.open())
        throw data::DbError(db.lastError().text());
    const data::Dialect dialect(target.engine);
    const int versionBefore = data::readSchemaVersion(db, dialect);
    bool filledNew = false;
    if (target.engine == data::Engine::SQLite && target.qtDriver == QLatin1String("QSQLITE") &&
        data::readSchemaVersion(db, dialect) == 0) {
        // Readers and one writer side by side: the journal mode is a property of the file.
        data::runStatement(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    const auto fillNew = [&](QSqlDatabase& newDb) {
        // A copied file brings its own rows and accounts.
        if (!source) {
            fillNewDatabase(newDb, dialect, options);
            filledNew = true;
        }
    };
    const auto whenCurrent = [&](QSqlDatabase& current) {
        // Printed here, to the one who ran the upgrade (or the program's earlier one).
        outcome.upgradeNotes = data::takeUpgradeNotes(current, dialect);
        if (source) {
            QSqlDatabase file = source->database();
            outcome.copied = copyIntoFreshDatabase(current, dialect, file,
                                                   readSeedRows(options.sourceDir + QStringLiteral("/seed")));
            outcome.copiedFileVersion = source->fileVersion();
            outcome.tablesLeftInFile = source->otherTables();
        }
        if (target.engine == data::Engine::PostgreSQL) {
            grantDeskRole(current, options.deskRole);
            outcome.deskRoleGranted = true;
            if (versionBefore > 0 && versionBefore < kFirstVersionWithPersonLogins)
                keepFixedLogins(current, options.deskRole);
            if (filledNew) {
                outcome.firstAdministratorLogin = giveFirstAdministratorLogin(
                    current, options.adminUserName, data::serverPasswordVerifier(options.adminPassword));
            }
        }
    };
    const data::SchemaChange change = prepareRetryingRoleRaces(db, dialect, fillNew, whenCurrent);
    if (source) {
        outcome.upgradeNotes << source->upgradeNotes();
        refreshStatistics(db, target);
    }
    return change;
}

} // namespace

QString describeTarget(const BuildOptions& options)
{
    if (!options.databaseFile.isEmpty())
        return options.databaseFile;
    if (!options.dataSource.isEmpty())
        return QStringLiteral("the data source %1").arg(options.dataSource);
    return QStringLiteral("the server database");
}

BuildOutcome buildDatabase(const BuildOptions& options)
{
    const bool newFile = !options.databaseFile.isEmpty() && !QFileInfo::exists(options.databaseFile);
    BuildOutcome outcome;
    {
        QSqlDatabase db;
        try {
            const Target target = targetOf(options);
            db = QSqlDatabase::addDatabase(target.qtDriver, kConnection);
            db.setDatabaseName(target.databaseName);
            const data::SchemaChange change = prepare(db, target, options, outcome);
            outcome.fromVersion = change.fromVersion;
            outcome.toVersion = change.toVersion;
        } catch (const data::DbError& error) {
            outcome = BuildOutcome{};
            outcome.failure = error.message();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
    if (!outcome.failure.isEmpty() && newFile) {
        // Nothing half-built may stay behind to pass for the supplied database later.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(options.databaseFile + QLatin1String(suffix));
    }
    return outcome;
}
