/*
 * Opens the local SQLite copy of the team's data and lets the sync code run statements, read named
 * state and hold transactions. Opening makes the folder and a named Qt connection, turns WAL on
 * for a new file, and prepares the schema. It then adds the bookkeeping: SyncState for named
 * values, SyncBase for each server row before its first local change, SyncOutbox for changes made
 * here, their triggers, and a raised ClientDetails sequence. Every bookkeeping trigger stands
 * still while an Applying row exists in SyncState. CopyTransaction in Applying mode writes that
 * row at its start and deletes it before commit.
 */
#include "data/offline/CopyDatabase.h"

#include "data/engine/DataSource.h"
#include "data/engine/DbError.h"
#include "data/offline/LocalCopy.h"
#include "data/schema/HistoryTriggers.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <sqlite3.h>
#include <vector>

namespace data::offline {
namespace {

// Each copy gets a distinct Qt connection name, so several copies can be open at once. The counter
// is atomic so copies made on different threads still get distinct numbers.
std::atomic<int> copyConnections{0};

const QString kApplying = QStringLiteral("Applying");
// True only while a transaction in Applying mode is running on the file. kNotApplying is used as
// the bookkeeping triggers' WHEN condition.
const QString kApplyingNow = QStringLiteral("EXISTS (SELECT 1 FROM SyncState WHERE Name = 'Applying')");
const QString kNotApplying = QStringLiteral("NOT ") + kApplyingNow;

// With the prefix "old.", each name becomes old.<name>, as a trigger's VALUES list needs.
QString clientColumnList(const QString& prefix)
{
    QStringList names;
    for (const schema::Column& column : schema::table(QStringLiteral("ClientDetails")).columns)
        names << prefix + column.name;
    return names.join(QStringLiteral(", "));
}

// The server's row as the copy last had it: the clients' columns, the key a plain one.
QString syncBaseTable()
{
    schema::Table base{QStringLiteral("SyncBase"), schema::table(QStringLiteral("ClientDetails")).columns};
    QString statement = schema::createTableStatement(base, Dialect(Engine::SQLite));
    // The generated statement is made repeatable by text replacement, matching the other
    // bookkeeping statements' IF NOT EXISTS.
    statement.replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS "));
    return statement;
}

// A random change number in the usual UUID form (version 4).
QString changeIdExpression()
{
    return QStringLiteral("(SELECT lower(substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-4' || substr(h, 14, 3) || "
                          "'-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(h, 18, 3) || '-' || "
                          "substr(h, 21, 12)) FROM (SELECT hex(randomblob(16)) AS h))");
}

QString outboxTrigger(const QString& name, const QString& event, const QString& row, const QString& kind,
                      const QString& madeBy)
{
    // Runs after each change that is not being applied from the server. It writes one outbox row
    // with a fresh change number, the client, the kind, the maker, and the current time stamp.
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON ClientDetails WHEN %3 BEGIN "
                          "INSERT INTO SyncOutbox (ChangeID, ClientID, Kind, MadeBy, MadeAt) VALUES "
                          "(%4, %5.ClientID, %6, %7, %8); END")
        .arg(name, event, kNotApplying, changeIdExpression(), row, kind, madeBy,
             schema::nowStampExpression(Dialect(Engine::SQLite)));
}

// Before the first change made here, the row as the server gave it; a client added
// here has none.
QString baseTrigger(const QString& name, const QString& event)
{
    // Clients numbered from kFirstProvisionalClientId up were added here and get no base row.
    // INSERT OR IGNORE leaves an already kept row in place, so later changes never overwrite the
    // first base.
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE %2 ON ClientDetails WHEN %3 AND old.ClientID < %4 "
                          "BEGIN INSERT OR IGNORE INTO SyncBase (%5) VALUES (%6); END")
        .arg(name, event, kNotApplying, QString::number(kFirstProvisionalClientId), clientColumnList({}),
             clientColumnList(QStringLiteral("old.")));
}

// The copy's own triggers: two keep the server's row, three record the changes.
constexpr qsizetype bookkeepingTriggers = 5;

QStringList bookkeepingStatements()
{
    // Numbers from kFirstProvisionalClientId up mark clients added here: the insert trigger calls
    // them 'add', and the base triggers skip them.
    const QString provisional = QString::number(kFirstProvisionalClientId);
    // The last two statements make sure ClientDetails has a sqlite_sequence row and raise its seq
    // to one below the provisional start, so AUTOINCREMENT hands out at least that number next.
    // max keeps a higher seq already reached, so repeating them changes nothing.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS SyncState (Name TEXT PRIMARY KEY, Value TEXT)"),
        syncBaseTable(),
        QStringLiteral("CREATE TABLE IF NOT EXISTS SyncOutbox (Seq INTEGER PRIMARY KEY AUTOINCREMENT, ChangeID TEXT "
                       "NOT NULL UNIQUE, ClientID INTEGER NOT NULL, Kind TEXT NOT NULL, MadeBy TEXT, MadeAt TEXT)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_syncoutbox_client ON SyncOutbox (ClientID)"),
        baseTrigger(QStringLiteral("sync_base_update"), QStringLiteral("UPDATE")),
        baseTrigger(QStringLiteral("sync_base_delete"), QStringLiteral("DELETE")),
        // A client brought back among the deleted ones here is a change of a known one.
        outboxTrigger(QStringLiteral("sync_outbox_add"), QStringLiteral("INSERT"), QStringLiteral("new"),
                      QStringLiteral("CASE WHEN new.ClientID >= %1 THEN 'add' ELSE 'update' END").arg(provisional),
                      QStringLiteral("new.ChangedBy")),
        outboxTrigger(QStringLiteral("sync_outbox_update"), QStringLiteral("UPDATE"), QStringLiteral("new"),
                      QStringLiteral("'update'"), QStringLiteral("new.ChangedBy")),
        outboxTrigger(QStringLiteral("sync_outbox_delete"), QStringLiteral("DELETE"), QStringLiteral("old"),
                      QStringLiteral("'delete'"),
                      QStringLiteral("coalesce((SELECT DeletedBy FROM DeletedClients WHERE ClientID = old.ClientID), "
                                     "old.ChangedBy)")),
        // Clients added here are numbered from the first provisional number up, clear of
        // every number the server gives.
        QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT 'ClientDetails', 0 WHERE NOT EXISTS "
                       "(SELECT 1 FROM sqlite_sequence WHERE name = 'ClientDetails')"),
        QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1 - 1) WHERE name = 'ClientDetails'")
            .arg(provisional),
    };
}

// The history's triggers of a database file, made to stand still while the copy takes
// in the server's rows; made again only when they are not so yet (a schema change
// makes every connection to the file read its tables anew).
void pauseHistoryWhileApplying(QSqlDatabase& db)
{
    // The LIKE matches trigger text naming SyncState and then Applying. Those are the five
    // bookkeeping triggers, which carry kNotApplying, plus the two history triggers once they are
    // paused.
    const qint64 paused =
        queryValue(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND sql LIKE ?"),
                   {QStringLiteral("%SyncState%Applying%")})
            .toLongLong();
    const qsizetype triggers = 2;
    // Seven or more matches means the history triggers are already in paused form. Remaking them
    // would change the schema, which every connection would then have to read again.
    if (paused >= triggers + bookkeepingTriggers)
        return;
    for (const QString& statement : schema::historyTriggerStatements(Dialect(Engine::SQLite), kApplyingNow))
        runStatement(db, statement);
}

[[noreturn]] void failToOpen(const QString& path, const QString& why)
{
    throw DbError(QStringLiteral("The local copy of the team's data (%1) could not be opened: %2").arg(path, why));
}

} // namespace

CopyDatabase::CopyDatabase(const QString& path)
    : m_connectionName(QStringLiteral("quorvendale-copy-%1").arg(++copyConnections))
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        failToOpen(path, QStringLiteral("its folder cannot be made."));
    // This is checked before opening, since opening creates the file.
    const bool isNew = !QFileInfo::exists(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(path);
        // Another connection's write lock is waited on for up to kDataSourceTimeoutMs before an
        // error.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kDataSourceTimeoutMs));
        if (!db.open()) {
            const QString error = db.lastError().text();
            // The local handle is dropped before removeDatabase, so no QSqlDatabase still refers
            // to the connection being removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            failToOpen(path, error);
        }
    }
    try {
        QSqlDatabase db = database();
        if (isNew) {
            // Readers (the window's searches) go on while a pull or a synchronisation writes.
            runStatement(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        }
        // This setting holds per connection, so it is set on every open.
        runStatement(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
        prepareSchema(
            db, Dialect(Engine::SQLite), [](QSqlDatabase&) {},
            [](QSqlDatabase& current) {
                // Every bookkeeping statement is repeatable, so running them on each open leaves
                // an existing file as it was.
                for (const QString& statement : bookkeepingStatements())
                    runStatement(current, statement);
                pauseHistoryWhileApplying(current);
            });
    } catch (const DbError& error) {
        // On failure the named connection is closed and removed, so nothing is left open for a
        // copy that failed to open.
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
        failToOpen(path, error.message());
    }
}

CopyDatabase::~CopyDatabase()
{
    // The cached queries use the connection, so they go before the connection is closed and
    // removed.
    m_prepared.clear();
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase CopyDatabase::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

sqlite3* CopyDatabase::handle() const
{
    const QVariant handle = database().driver()->handle();
    // For the QSQLITE driver, the handle QVariant holds a sqlite3 pointer, which is read straight
    // out of its storage.
    return *static_cast<sqlite3* const*>(handle.constData());
}

QSqlQuery& CopyDatabase::prepared(const QString& sql)
{
    // The cache is keyed by the exact SQL text. The map's default entry is null until the first
    // use prepares it.
    std::unique_ptr<QSqlQuery>& query = m_prepared[sql];
    if (!query) {
        auto made = std::make_unique<QSqlQuery>(database());
        // A forward-only query does not keep rows for going back.
        made->setForwardOnly(true);
        if (!made->prepare(sql))
            throw DbError(made->lastError().text());
        query = std::move(made);
    }
    return *query;
}

namespace {

// Runs a prepared statement with its values; it is reset (its rows let go) however
// the caller's visit of them ends.
class PreparedRun {
public:
    PreparedRun(QSqlQuery& query, const QVariantList& values) : m_query(query)
    {
        // The values bind by position from 0, in the order of the statement's placeholders.
        for (qsizetype i = 0; i < values.size(); ++i)
            m_query.bindValue(static_cast<int>(i), values.at(i));
        if (!m_query.exec())
            throw DbError(m_query.lastError().text());
    }
    // finish lets the result go, so the cached statement holds no read open between uses.
    ~PreparedRun() { m_query.finish(); }
    PreparedRun(const PreparedRun&) = delete;
    PreparedRun& operator=(const PreparedRun&) = delete;

private:
    QSqlQuery& m_query;
};

} // namespace

void CopyDatabase::run(const QString& sql, const QVariantList& values)
{
    // The statement is reset as soon as run goes out of scope, at the end of this call.
    const PreparedRun run(prepared(sql), values);
}

QVariant CopyDatabase::value(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = database();
    // This uses queryValue directly, not the prepared cache.
    return queryValue(db, sql, values);
}

void CopyDatabase::forEachRow(const QString& sql, const QVariantList& values,
                              const std::function<void(const Utf8Row&)>& visit)
{
    QSqlQuery& q = prepared(sql);
    const PreparedRun run(q, values);
    // The column count is taken after exec, from the statement's result record.
    const int count = q.record().count();
    std::vector<QByteArray> texts;
    std::vector<QByteArrayView> cells;
    while (q.next()) {
        // Both vectors are rebuilt for every row, so a null cell never shows the previous row's
        // text. The views hold only during visit.
        texts.assign(static_cast<std::size_t>(count), QByteArray());
        cells.assign(static_cast<std::size_t>(count), QByteArrayView());
        for (int i = 0; i < count; ++i) {
            if (q.isNull(i))
                continue;
            texts[static_cast<std::size_t>(i)] = q.value(i).toString().toUtf8();
            // An empty text is a value, not null: its view points at the (empty) data.
            cells[static_cast<std::size_t>(i)] = QByteArrayView(texts[static_cast<std::size_t>(i)].constData(),
                                                                texts[static_cast<std::size_t>(i)].size());
        }
        visit(Utf8Row{cells.data(), count});
    }
}

QString CopyDatabase::state(const QString& name)
{
    // A missing name yields an invalid QVariant, whose text is empty, the same as a stored empty
    // value.
    return value(QStringLiteral("SELECT Value FROM SyncState WHERE Name = ?"), {name}).toString();
}

void CopyDatabase::setState(const QString& name, const QString& value)
{
    // Inserts the name, or replaces the value when the name is already stored.
    run(QStringLiteral("INSERT INTO SyncState (Name, Value) VALUES (?, ?) ON CONFLICT (Name) DO UPDATE SET Value = "
                       "excluded.Value"),
        {name, value});
}

// Prepared once here and bound again on each run, so the same statement can be run many times.
CopyStatement::CopyStatement(CopyDatabase& copy, const QString& sql) : m_query(copy.database())
{
    if (!m_query.prepare(sql))
        throw DbError(QStringLiteral("The local copy could not be written: %1").arg(m_query.lastError().text()));
}

qint64 CopyStatement::run(const QVariantList& values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        m_query.bindValue(static_cast<int>(i), values.at(i));
    if (!m_query.exec())
        throw DbError(QStringLiteral("The local copy could not be written: %1").arg(m_query.lastError().text()));
    // This is the number of rows the last execution changed.
    return m_query.numRowsAffected();
}

CopyTransaction::CopyTransaction(CopyDatabase& copy, Mode mode) : m_copy(copy), m_mode(mode)
{
    // BEGIN IMMEDIATE takes the write lock at once, so a conflicting writer is found here rather
    // than at the first write.
    m_copy.run(QStringLiteral("BEGIN IMMEDIATE"));
    if (m_mode != Mode::Applying)
        return;
    try {
        // The Applying row is written inside the transaction, so the bookkeeping triggers on this
        // connection stand still from here on.
        m_copy.setState(kApplying, QStringLiteral("1"));
    } catch (...) {
        // A constructor that throws runs no destructor, so the transaction is rolled back here
        // before passing the error on.
        m_copy.run(QStringLiteral("ROLLBACK"));
        throw;
    }
}

CopyTransaction::~CopyTransaction()
{
    if (m_done)
        return;
    // Rolls back when commit was not reached or threw. A plain query is used and its result
    // ignored, so the destructor never throws.
    QSqlQuery q(m_copy.database());
    q.exec(QStringLiteral("ROLLBACK"));
}

void CopyTransaction::commit()
{
    // The Applying row is removed before COMMIT, so it is never stored in the file, and the
    // triggers work again once this transaction ends.
    if (m_mode == Mode::Applying)
        m_copy.run(QStringLiteral("DELETE FROM SyncState WHERE Name = ?"), {kApplying});
    m_copy.run(QStringLiteral("COMMIT"));
    // m_done is set only after COMMIT succeeds. If COMMIT throws, the destructor still rolls back.
    m_done = true;
}

} // namespace data::offline
