/*
 * Makes an upgraded copy of a single-user database file without writing to the file. The file is
 * opened read-only under a throwaway connection, where its version is checked, tables the program
 * does not know are listed, and `vacuum into` writes a consistent copy into the temporary folder.
 * That connection is closed and removed before the copy is opened read-write under the snapshot's
 * own connection and upgraded by `prepareSchema`. Any `DbError` along the way is rethrown as one
 * error naming the file. The snapshot connection lives until the destructor removes it.
 */
#include "FileSnapshot.h"

#include "data/engine/DbError.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <optional>

namespace {

const data::Dialect kSqlite(data::Engine::SQLite);

// Only the read-only path gets the busy timeout; the read-write path opens the fresh copy that no
// one else uses.
QSqlDatabase openSqlite(const QString& connectionName, const QString& file, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(file);
    // Read-only also keeps the driver from making an empty database of a wrong name.
    if (readOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        throw data::DbError(db.lastError().text());
    return db;
}

// Qt removes a connection cleanly only once no `QSqlDatabase` handle to it is left, so callers
// drop their handles before calling this.
void closeAndRemove(const QString& connectionName)
{
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

// Names are compared lower-cased. If the text index were named "x", then "x" and "x_data" would be
// skipped, but "xy" would be listed.
QStringList tablesOutsideTheProgram(QSqlDatabase& db)
{
    QStringList known;
    for (const data::schema::Table& table : data::schema::tables())
        known << table.name.toLower();
    QStringList others;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%' "
                               "order by name")))
        throw data::DbError(q.lastError().text());
    // The file's trigram index and the tables it keeps its parts in are made anew
    // from the copied rows.
    const QString textIndex = data::schema::clientTextIndex().name.toLower();
    while (q.next()) {
        const QString name = q.value(0).toString().toLower();
        if (!known.contains(name) && name != textIndex && !name.startsWith(textIndex + u'_'))
            others << q.value(0).toString();
    }
    return others;
}

int checkedVersion(QSqlDatabase& source)
{
    const int version = data::readSchemaVersion(source, kSqlite);
    // A version of 0 is how `readSchemaVersion` reports a file without the program's tables.
    if (version == 0)
        throw data::DbError(QStringLiteral("it holds no Quorvendale tables"));
    if (version > data::schema::kCurrentVersion) {
        throw data::NewerSchemaError(QStringLiteral("it was made by a newer version of Quorvendale (its tables are of "
                                                    "version %1; this program knows versions up to %2)")
                                         .arg(version)
                                         .arg(data::schema::kCurrentVersion));
    }
    return version;
}

// Reads the file's version and writes its consistent copy into the folder.
int takePicture(const QString& file, const QString& picture, QStringList& otherTables)
{
    const QString name = QStringLiteral("quorvendale-initdb-source-%1").arg(QUuid::createUuid().toString());
    int version = 0;
    // The error is held rather than thrown at once, so the connection is removed before it leaves
    // this function.
    std::optional<data::DbError> failure;
    {
        try {
            QSqlDatabase source = openSqlite(name, file, true);
            version = checkedVersion(source);
            otherTables = tablesOutsideTheProgram(source);
            // `vacuum into` writes the whole database as it stands in one read, so writes by
            // another program during the copy do not tear it.
            data::runStatement(source, QStringLiteral("vacuum into ?"), {picture});
            source.close();
        } catch (const data::DbError& error) {
            failure = error;
        }
    }
    closeAndRemove(name);
    if (failure)
        throw *failure;
    return version;
}

} // namespace

FileSnapshot::FileSnapshot(const QString& databaseFile)
    : m_connectionName(QStringLiteral("quorvendale-initdb-snapshot-%1").arg(QUuid::createUuid().toString()))
{
    const QFileInfo info(databaseFile);
    // Trailing periods are cut so the message ends with exactly one: "there is no such file."
    // becomes "…/a.db cannot be copied: there is no such file."
    const auto refuse = [&](QString why) {
        while (why.endsWith(u'.'))
            why.chop(1);
        return data::DbError(QStringLiteral("%1 cannot be copied: %2.").arg(info.absoluteFilePath(), why));
    };
    if (!info.isFile())
        throw refuse(QStringLiteral("there is no such file"));
    if (!m_folder.isValid())
        throw refuse(QStringLiteral("no temporary folder could be made for its copy"));
    const QString picture = m_folder.filePath(QStringLiteral("snapshot.db"));
    try {
        m_fileVersion = takePicture(info.absoluteFilePath(), picture, m_otherTables);
        // The copy is opened writable so `prepareSchema` can upgrade it; the original file is
        // never opened this way.
        QSqlDatabase snapshot = openSqlite(m_connectionName, picture, false);
        m_upgradeNotes = data::prepareSchema(snapshot, kSqlite).notes;
    } catch (const data::DbError& error) {
        // A constructor that throws gets no destructor call, so the snapshot connection is removed
        // here.
        closeAndRemove(m_connectionName);
        throw refuse(error.message());
    }
}

FileSnapshot::~FileSnapshot()
{
    closeAndRemove(m_connectionName);
}

QSqlDatabase FileSnapshot::database() const
{
    // Passing `false` hands back the connection opened in the constructor without trying to open
    // it again.
    return QSqlDatabase::database(m_connectionName, false);
}
