#include "data/schema/SchemaUpgrade.h"

#include "data/engine/DatabaseHooks.h"
#include "data/engine/DbFailure.h"
#include "data/schema/HistoryTriggers.h"
#include "data/schema/RepeatedNames.h"
#include "data/schema/RowSecurity.h"
#include "data/schema/Schema.h"
#include "data/schema/SyncStamps.h"
#include "data/schema/UpgradeNotes.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <iterator>
#include <limits>

namespace data {
namespace {

bool hasTable(QSqlDatabase& db, const Dialect& dialect, const QString& name);

QString describe(const QSqlQuery& q, const QString& sql)
{
    const QSqlError error = q.lastError();
    const QString text = error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText();
    return QStringLiteral("%1 (%2)").arg(text.trimmed(), sql);
}

// Schema statements take no values and run directly (the native PostgreSQL driver
// prepares through PREPARE, which takes no DDL).
void prepareAndRun(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        if (!q.exec(sql))
            throw DbError(describe(q, sql));
        return;
    }
    if (!q.prepare(sql))
        throw DbError(describe(q, sql));
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec())
        throw DbError(describe(q, sql));
}

void createIndex(QSqlDatabase& db, const Dialect& dialect, const QString& name)
{
    const schema::Index& index = schema::index(name);
    QString statement = schema::createIndexStatement(index, dialect);
    if (index.kind == schema::IndexKind::Plain || index.kind == schema::IndexKind::Unique ||
        index.kind == schema::IndexKind::UniqueKey || index.kind == schema::IndexKind::ServerOrder) {
        // Older files may lack some of these; the ones they have are left as they are.
        statement.replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS "));
    } else {
        // Search indexes of older files were made for SQLite's like only.
        runStatement(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
    }
    if (!statement.isEmpty())
        runStatement(db, statement);
}

bool hasTable(QSqlDatabase& db, const Dialect& dialect, const QString& name);

thread_local const UpgradeProgressScope::Report* tl_progress = nullptr;

void reportProgress(qint64 done, qint64 total)
{
    if (tl_progress)
        (*tl_progress)(done, total);
}

// Rows the trigram index takes in at once while it is filled: enough to keep the
// statements' own cost small, few enough to report progress every second or so.
constexpr qint64 kIndexRowsAtOnce = 20000;

// Fills the (new, empty) trigram index from the stored rows a slice at a time, with
// the texts the triggers give it later, reporting how far it got: at a million clients
// it takes minutes.
void fillTextIndex(QSqlDatabase& db)
{
    const schema::TextIndex& index = schema::clientTextIndex();
    const QString columns = index.columns.join(QStringLiteral(", "));
    const QString slice = QStringLiteral("select %1 from %2 where %1 > ? order by %1 limit %3")
                              .arg(index.key, index.table)
                              .arg(kIndexRowsAtOnce);
    const QString sliceEnd = QStringLiteral("select count(*), max(%1) from (%2)").arg(index.key, slice);
    const QString add = QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT %3, %2 FROM %4 WHERE %3 > ? AND %3 <= ?")
                            .arg(index.name, columns, index.key, index.table);
    const qint64 total = queryValue(db, QStringLiteral("select count(*) from %1").arg(index.table)).toLongLong();
    qint64 done = 0;
    qint64 after = std::numeric_limits<qint64>::min();
    reportProgress(done, total);
    for (;;) {
        QSqlQuery q(db);
        prepareAndRun(q, sliceEnd, {after});
        if (!q.next() || q.value(0).toLongLong() == 0)
            break;
        const qint64 last = q.value(1).toLongLong();
        done += q.value(0).toLongLong();
        runStatement(db, add, {after, last});
        after = last;
        reportProgress(done, total);
    }
}

// Version 2: the version record; no two cities of a country, statuses or user names
// alike (also when two users add one at the same moment), the repeats older files
// may hold numbered apart first; search indexes that the engine in use can serve
// "starts with" and "contains" patterns from.
void recordVersionAndGuardNames(QSqlDatabase& db, const Dialect& dialect, QStringList& notes)
{
    for (const QString& statement : dialect.schemaPrerequisites())
        runStatement(db, statement);
    runStatement(db, schema::createTableStatement(schema::table(QStringLiteral("SchemaVersion")), dialect));
    runStatement(db, QStringLiteral("INSERT INTO SchemaVersion (Version) VALUES (1)"));
    notes << renameRepeatedNames(db);
    for (const char* name :
         {"ix_city_country", "ux_city_name", "ux_status_name", "ux_login_username", "ix_client_followupon",
          "ix_client_lastmodifiedon", "ix_client_status", "ix_client_city", "ix_client_company",
          "ix_client_designation", "ix_client_phone", "ix_client_clientname", "ix_client_email", "ix_client_comments"})
        createIndex(db, dialect, QLatin1String(name));
}

// Version 3: each client row counts its changes and names who made the last one and
// when, so that a save over someone else's newer change is noticed instead of
// silently undoing it. Existing rows start at change 0, by nobody known.
void trackClientChanges(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    const QString table = QStringLiteral("ClientDetails");
    for (const char* column : {"RowVersion", "ChangedBy", "ChangedAt"}) {
        // A file whose version record was lost may have them already.
        if (queryValue(db, dialect.columnCountQuery(), {table, QLatin1String(column)}).toLongLong() == 0)
            runStatement(db, schema::addColumnStatement(table, QLatin1String(column), dialect));
    }
}

// Version 4: indexes that find a new client's likely duplicates without reading every
// client, and, where the engine keeps it apart from the table, a trigram index of the
// clients' texts that "contains" searches read; it is filled from the stored rows.
void indexClientKeysAndTexts(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    for (const char* name : {"ix_client_email_key", "ix_client_phone_key", "ix_client_name_key"})
        createIndex(db, dialect, QLatin1String(name));
    const QStringList textIndex = schema::createTextIndexStatements(dialect);
    for (const QString& statement : textIndex)
        runStatement(db, statement);
    if (!textIndex.isEmpty())
        fillTextIndex(db);
}

// Version 5: each client has an owner (the account that added it; nobody for the
// clients stored before), and the team's settings, of which the first says who sees
// which clients. Every client stays visible to everyone until an administrator
// changes that setting.
void keepClientOwners(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    const QString clients = QStringLiteral("ClientDetails");
    if (queryValue(db, dialect.columnCountQuery(), {clients, QStringLiteral("OwnerID")}).toLongLong() == 0)
        runStatement(db, schema::addColumnStatement(clients, QStringLiteral("OwnerID"), dialect));
    createIndex(db, dialect, QStringLiteral("ix_client_owner"));
    if (!hasTable(db, dialect, QStringLiteral("TeamSettings")))
        runStatement(db, schema::createTableStatement(schema::table(QStringLiteral("TeamSettings")), dialect));
    createIndex(db, dialect, QStringLiteral("ux_teamsettings_name"));
    for (const QString& statement : schema::rowSecurityStatements(dialect))
        runStatement(db, statement);
}

// Version 6: the database records every change to a client's fields beside the log
// (who, when, before and after) and keeps deleted clients aside to be restored.
// Clients changed before keep no history.
void keepClientHistory(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    for (const char* name : {"DeletedClients", "ClientHistory"}) {
        if (!hasTable(db, dialect, QLatin1String(name)))
            runStatement(db, schema::createTableStatement(schema::table(QLatin1String(name)), dialect));
    }
    for (const char* name : {"ix_history_client", "ux_deleted_client", "ix_deleted_at"})
        createIndex(db, dialect, QLatin1String(name));
    for (const QString& statement : schema::historyTriggerStatements(dialect))
        runStatement(db, statement);
}

// Version 7: on a server, only administrators (as the server knows them, by the
// account of their server login) add, change or remove accounts; a database file
// stays as it was.
void guardAccounts(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    for (const QString& statement : schema::accountGuardStatements(dialect))
        runStatement(db, statement);
}

// Version 8: saved searches, kept in the database so that they follow their user to
// any desk.
void keepSavedSearches(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    // A file whose version record was lost may have the table already.
    QString statement = schema::createTableStatement(schema::table(QStringLiteral("SavedSearch")), dialect);
    statement.replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS "));
    runStatement(db, statement);
    createIndex(db, dialect, QStringLiteral("ix_savedsearch_owner"));
}

// Version 9: on a server, the deleted clients and the clients' history keep to who
// sees which clients, as the clients do, and desks no longer erase history themselves.
void guardKeptClients(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    for (const QString& statement : schema::keptClientSecurityStatements(dialect))
        runStatement(db, statement);
}

// Version 10: desks keep a local copy of the team's data to work on while the server
// cannot be reached. Each client row (and each deleted client's kept row) carries the
// number of the server transaction that last wrote it, so that a copy asks only for
// what changed since its last pull; SyncApplied records the changes desks brought
// back, so none is applied twice. Existing rows start at 0: a desk's first pull takes
// them all anyway.
void stampRowsForLocalCopies(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    for (const char* table : {"ClientDetails", "DeletedClients"}) {
        if (queryValue(db, dialect.columnCountQuery(), {QLatin1String(table), QStringLiteral("SyncStamp")})
                .toLongLong() == 0)
            runStatement(db, schema::addColumnStatement(QLatin1String(table), QStringLiteral("SyncStamp"), dialect));
    }
    if (!hasTable(db, dialect, QStringLiteral("SyncApplied")))
        runStatement(db, schema::createTableStatement(schema::table(QStringLiteral("SyncApplied")), dialect));
    for (const char* name : {"ix_client_syncstamp", "ix_deleted_syncstamp", "ux_sync_applied"})
        createIndex(db, dialect, QLatin1String(name));
    for (const QString& statement : schema::syncStampStatements(dialect))
        runStatement(db, statement);
}

// Version 11: on a server, the owner rules read the account with the search itself
// instead of through functions each session plans anew; administrators get a rule of
// their own from quorvendale-initdb, under which their searches are planned as without
// row security.
void planOwnerRulesWithTheSearch(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    for (const QString& statement : schema::ownerPolicyStatements(dialect))
        runStatement(db, statement);
}

// Version 12: the trigram index keeps only which rows hold each piece, no longer in
// which columns: under half the texts' size instead of three times it. It is made
// afresh from the stored rows (minutes at a million clients, with progress shown). A
// server keeps its own indexes of the columns.
void lightenClientTextIndex(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    const QStringList textIndex = schema::createTextIndexStatements(dialect);
    if (textIndex.isEmpty())
        return;
    const QString name = schema::clientTextIndex().name;
    // A file older than version 4 got this very index a step ago.
    const QString made =
        queryValue(db, QStringLiteral("select sql from sqlite_master where name = ?"), {name}).toString();
    if (made.contains(QStringLiteral("detail='none'")))
        return;
    for (const QString& trigger : schema::textIndexTriggerNames())
        runStatement(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
    runStatement(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
    for (const QString& statement : textIndex)
        runStatement(db, statement);
    fillTextIndex(db);
}

// Version 13: on a server, a large result sorted by company or client name is read a
// window at a time through an index in that order instead of sorting every row.
void orderLargeResultsOnTheServer(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    for (const char* name : {"ix_client_company_order", "ix_client_name_order"})
        createIndex(db, dialect, QLatin1String(name));
}

// Version 14: on a server, a Normal User's text searches under the owner rule find
// their matches through the text indexes again (quorvendale_visible_matches).
void findVisibleTextMatchesThroughIndexes(QSqlDatabase& db, const Dialect& dialect, QStringList& /*notes*/)
{
    for (const QString& statement : schema::visibleMatchStatements(dialect))
        runStatement(db, statement);
}

struct UpgradeStep {
    int toVersion;
    // Adds a sentence to notes for whatever it changed in the rows themselves.
    void (*apply)(QSqlDatabase& db, const Dialect& dialect, QStringList& notes);
};

// Each step brings a database from the version before it to its own; they run in this
// order, each exactly once. A step is never changed once released: a later change to
// the tables is a new step.
constexpr UpgradeStep kUpgradeSteps[] = {
    {2, recordVersionAndGuardNames},
    {3, trackClientChanges},
    {4, indexClientKeysAndTexts},
    {5, keepClientOwners},
    {6, keepClientHistory},
    {7, guardAccounts},
    {8, keepSavedSearches},
    {9, guardKeptClients},
    {10, stampRowsForLocalCopies},
    {11, planOwnerRulesWithTheSearch},
    {12, lightenClientTextIndex},
    {13, orderLargeResultsOnTheServer},
    {14, findVisibleTextMatchesThroughIndexes},
};

static_assert(std::size(kUpgradeSteps) == schema::kCurrentVersion - 1 &&
                  kUpgradeSteps[std::size(kUpgradeSteps) - 1].toVersion == schema::kCurrentVersion,
              "one upgrade step per version after the first, the last one reaching the current version");

bool hasTable(QSqlDatabase& db, const Dialect& dialect, const QString& name)
{
    return queryValue(db, dialect.tableCountQuery(), {name}).toLongLong() > 0;
}

void createDatabase(QSqlDatabase& db, const Dialect& dialect, const NewDatabaseFiller& fillNewDatabase)
{
    for (const QString& statement : schema::createStatements(dialect))
        runStatement(db, statement);
    fillNewDatabase(db);
}

QStringList upgrade(QSqlDatabase& db, const Dialect& dialect, int fromVersion)
{
    QStringList notes;
    for (const UpgradeStep& step : kUpgradeSteps) {
        if (step.toVersion > fromVersion)
            step.apply(db, dialect, notes);
    }
    runStatement(db, QStringLiteral("UPDATE SchemaVersion SET Version = ?"), {schema::kCurrentVersion});
    keepUpgradeNotes(db, dialect, notes);
    return notes;
}

SchemaChange changeInTransaction(QSqlDatabase& db, const Dialect& dialect, const NewDatabaseFiller& fillNewDatabase)
{
    // Two programs opening an old database at once: the second waits here and then
    // finds it already upgraded.
    const QString lock = dialect.schemaLockStatement();
    if (!lock.isEmpty())
        runStatement(db, lock);
    const int version = readSchemaVersion(db, dialect);
    if (version > schema::kCurrentVersion) {
        throw NewerSchemaError(QStringLiteral("This database was made by a newer version of Quorvendale (its tables "
                                              "are of version %1; this program knows versions up to %2). Use the "
                                              "newer program with it. Nothing was changed.")
                                   .arg(version)
                                   .arg(schema::kCurrentVersion));
    }
    if (version == schema::kCurrentVersion)
        return {version, version};
    if (version == 0) {
        if (!fillNewDatabase)
            throw DbError(QStringLiteral("The database holds no Quorvendale tables. Create them with "
                                         "quorvendale-initdb first."));
        createDatabase(db, dialect, fillNewDatabase);
        return {version, schema::kCurrentVersion};
    }
    return {version, schema::kCurrentVersion, upgrade(db, dialect, version)};
}

// SQLite would otherwise take the write lock only at the upgrade's first write. A
// second program opening the same old file meanwhile would by then have read the old
// version, and its write would fail at once instead of waiting; begun "immediate", it
// waits for the first one's upgrade (up to the busy timeout) and then reads the
// version that upgrade left. A file opened for reading only takes no write lock; its
// check only reads, unless it is old, and then it fails at its first write as before.
void beginSchemaTransaction(QSqlDatabase& db, const Dialect& dialect)
{
    if (dialect.engine() != Engine::SQLite) {
        if (!db.transaction())
            throw DbError(QStringLiteral("Could not start a transaction: %1").arg(db.lastError().text()));
        return;
    }
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return;
    const QString error = q.lastError().text();
    if (classifyFailure(error) != DbFailure::ReadOnly || !q.exec(QStringLiteral("BEGIN")))
        throw DbError(QStringLiteral("Could not start a transaction: %1").arg(error));
}

// A transaction begun by statement is ended by statement too: the ODBC driver's own
// commit knows only transactions it began itself.
void commitSchemaTransaction(QSqlDatabase& db, const Dialect& dialect)
{
    if (dialect.engine() != Engine::SQLite) {
        if (!db.commit())
            throw DbError(QStringLiteral("Could not save the changes: %1").arg(db.lastError().text()));
        return;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("COMMIT")))
        throw DbError(QStringLiteral("Could not save the changes: %1").arg(q.lastError().text()));
}

void rollBackSchemaTransaction(QSqlDatabase& db, const Dialect& dialect)
{
    if (dialect.engine() != Engine::SQLite) {
        db.rollback();
        return;
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("ROLLBACK"));
}

} // namespace

UpgradeProgressScope::UpgradeProgressScope(Report report) : m_report(std::move(report)), m_outer(tl_progress)
{
    tl_progress = &m_report;
}

UpgradeProgressScope::~UpgradeProgressScope()
{
    tl_progress = m_outer;
}

void checkOnFirstOpen(QSqlDatabase& db, const Dialect& dialect)
{
    try {
        prepareSchema(db, dialect);
    } catch (const NewerSchemaError&) {
        throw;
    } catch (const DbError& error) {
        throw DbError(QStringLiteral("The database could not be brought up to date for this version of Quorvendale: "
                                     "%1\nOn a team server, the database owner runs quorvendale-initdb to upgrade it.")
                          .arg(error.message()));
    }
}

void useProgramSchema()
{
    QStringList uniqueIndexNames;
    for (const schema::Index& index : schema::indexes()) {
        if (index.kind == schema::IndexKind::Unique || index.kind == schema::IndexKind::UniqueKey)
            uniqueIndexNames << index.name;
    }
    installDatabaseHooks({&checkOnFirstOpen, uniqueIndexNames});
}

void runStatement(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    prepareAndRun(q, sql, values);
}

QVariant queryValue(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    prepareAndRun(q, sql, values);
    if (!q.next())
        return {};
    return q.value(0);
}

int readSchemaVersion(QSqlDatabase& db, const Dialect& dialect)
{
    if (hasTable(db, dialect, QStringLiteral("SchemaVersion")))
        return queryValue(db, QStringLiteral("select max(Version) from SchemaVersion")).toInt();
    return hasTable(db, dialect, QStringLiteral("ClientDetails")) ? 1 : 0;
}

SchemaChange prepareSchema(QSqlDatabase& db, const Dialect& dialect, const NewDatabaseFiller& fillNewDatabase,
                           const NewDatabaseFiller& whenCurrent)
{
    beginSchemaTransaction(db, dialect);
    try {
        const SchemaChange change = changeInTransaction(db, dialect, fillNewDatabase);
        if (whenCurrent)
            whenCurrent(db);
        commitSchemaTransaction(db, dialect);
        return change;
    } catch (...) {
        rollBackSchemaTransaction(db, dialect);
        throw;
    }
}

} // namespace data
