#include "DatabaseBuilder.h"

#include "ServerAddress.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/OdbcConfig.h"
#include "data/PasswordHash.h"
#include "data/SchemaUpgrade.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>

namespace {

const QString kConnection = QStringLiteral("quorvendale-initdb");

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw data::DbError(QStringLiteral("cannot read %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

QStringList seedLines(const QString& path)
{
    QStringList lines;
    for (const QString& line : readText(path).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            lines << trimmed;
    }
    return lines;
}

// Adds one row and reads the identifier the database gave it on the same connection.
qint64 insertRow(QSqlDatabase& db, const data::Dialect& dialect, const QString& sql, const QVariantList& values)
{
    data::runStatement(db, sql, values);
    return data::queryValue(db, dialect.lastInsertIdQuery()).toLongLong();
}

void insertSeedRows(QSqlDatabase& db, const data::Dialect& dialect, const QString& seedDir)
{
    QHash<QString, qint64> countryIds;
    for (const QString& country : seedLines(seedDir + QStringLiteral("/countries.txt"))) {
        if (countryIds.contains(country))
            throw data::DbError(QStringLiteral("country listed twice: %1").arg(country));
        countryIds.insert(
            country, insertRow(db, dialect, QStringLiteral("insert into Country (CountryName) values (?)"), {country}));
    }
    for (const QString& line : seedLines(seedDir + QStringLiteral("/cities.tsv"))) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 2 || !countryIds.contains(fields.at(0).trimmed()))
            throw data::DbError(QStringLiteral("bad city line: %1").arg(line));
        data::runStatement(db, QStringLiteral("insert into City (CityName, CountryID) values (?, ?)"),
                           {fields.at(1).trimmed(), countryIds.value(fields.at(0).trimmed())});
    }
    for (const QString& status : seedLines(seedDir + QStringLiteral("/statuses.txt")))
        data::runStatement(db, QStringLiteral("insert into Status (Status) values (?)"), {status});
}

void fillNewDatabase(QSqlDatabase& db, const data::Dialect& dialect, const BuildOptions& options)
{
    if (options.withSeedRows)
        insertSeedRows(db, dialect, options.sourceDir + QStringLiteral("/seed"));
    data::runStatement(
        db, QStringLiteral("insert into logindata (Username, Password, Usertype) values (?, ?, ?)"),
        {options.adminUserName, data::hashPassword(options.adminPassword), QStringLiteral("Administrator")});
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

data::SchemaChange prepare(QSqlDatabase& db, const Target& target, const BuildOptions& options)
{
    if (!db.open())
        throw data::DbError(db.lastError().text());
    const data::Dialect dialect(target.engine);
    if (target.engine == data::Engine::SQLite && target.qtDriver == QLatin1String("QSQLITE") &&
        data::readSchemaVersion(db, dialect) == 0) {
        // Readers and one writer side by side: the journal mode is a property of the file.
        data::runStatement(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    return data::prepareSchema(db, dialect, [&](QSqlDatabase& newDb) { fillNewDatabase(newDb, dialect, options); });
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
            const data::SchemaChange change = prepare(db, target, options);
            outcome.fromVersion = change.fromVersion;
            outcome.toVersion = change.toVersion;
        } catch (const data::DbError& error) {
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
