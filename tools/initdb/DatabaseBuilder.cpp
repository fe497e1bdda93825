#include "DatabaseBuilder.h"

#include "data/Dialect.h"
#include "data/PasswordHash.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <stdexcept>

namespace {

const QString kConnection = QStringLiteral("quorvendale-initdb");

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("cannot read %1").arg(path).toStdString());
    return QString::fromUtf8(file.readAll());
}

// Runs one statement; returns the identifier of the row it added, if any.
QVariant run(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    return q.lastInsertId();
}

// Statements of the schema file, split at ";", comments dropped.
QStringList schemaStatements(const QString& schema, const data::Dialect& dialect)
{
    QString text;
    for (const QString& line : schema.split(u'\n')) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            text += line + u'\n';
    }
    text.replace(QStringLiteral("%AUTO_ID%"), dialect.autoIdColumn());
    QStringList statements;
    for (const QString& part : text.split(u';')) {
        if (!part.trimmed().isEmpty())
            statements << part.trimmed();
    }
    return statements;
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

void insertSeedRows(QSqlDatabase& db, const QString& seedDir)
{
    QHash<QString, qint64> countryIds;
    for (const QString& country : seedLines(seedDir + QStringLiteral("/countries.txt"))) {
        if (countryIds.contains(country))
            throw std::runtime_error(QStringLiteral("country listed twice: %1").arg(country).toStdString());
        countryIds.insert(
            country, run(db, QStringLiteral("insert into Country (CountryName) values (?)"), {country}).toLongLong());
    }
    for (const QString& line : seedLines(seedDir + QStringLiteral("/cities.tsv"))) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 2 || !countryIds.contains(fields.at(0).trimmed()))
            throw std::runtime_error(QStringLiteral("bad city line: %1").arg(line).toStdString());
        run(db, QStringLiteral("insert into City (CityName, CountryID) values (?, ?)"),
            {fields.at(1).trimmed(), countryIds.value(fields.at(0).trimmed())});
    }
    for (const QString& status : seedLines(seedDir + QStringLiteral("/statuses.txt")))
        run(db, QStringLiteral("insert into Status (Status) values (?)"), {status});
}

} // namespace

QString buildDatabase(const BuildOptions& options)
{
    if (QFileInfo::exists(options.databaseFile))
        return QStringLiteral("%1 already exists and was left unchanged.").arg(options.databaseFile);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(options.databaseFile);
        try {
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            const data::Dialect dialect(data::Engine::SQLite);
            run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            if (!db.transaction())
                throw std::runtime_error(db.lastError().text().toStdString());
            for (const QString& statement :
                 schemaStatements(readText(options.sourceDir + QStringLiteral("/schema.sql")), dialect))
                run(db, statement);
            if (options.withSeedRows)
                insertSeedRows(db, options.sourceDir + QStringLiteral("/seed"));
            run(db, QStringLiteral("insert into logindata (Username, Password, Usertype) values (?, ?, ?)"),
                {options.adminUserName, data::hashPassword(options.adminPassword), QStringLiteral("Administrator")});
            if (!db.commit())
                throw std::runtime_error(db.lastError().text().toStdString());
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
    if (!failure.isEmpty()) {
        // Nothing half-built may stay behind to pass for the supplied database later.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(options.databaseFile + QLatin1String(suffix));
    }
    return failure;
}
