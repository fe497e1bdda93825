#include "data/offline/LocalCopy.h"

#include "data/accounts/PasswordHash.h"
#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/offline/ClientRows.h"
#include "data/offline/CopyDatabase.h"
#include "data/schema/Schema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <sqlite3.h>

namespace data::offline {
namespace {

// Rows of one read from the server: large enough that a page costs little more than
// its rows, small enough that Cancel is heard often.
constexpr int kPageRows = 5000;

// Everything a pull reads from the server comes from one snapshot of it, so that the
// horizon read first covers exactly the rows read after it. Read only: nothing is
// locked on the server.
class ServerSnapshot {
public:
    ServerSnapshot()
    {
        if (currentDialect().engine() != Engine::PostgreSQL)
            throw DbError(QStringLiteral("Only a team server's data can be copied for working offline."));
        QSqlDatabase db = sharedDatabase();
        if (!db.transaction())
            throw DbError(QStringLiteral("Could not read from the server: %1").arg(db.lastError().text()));
        execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    }
    ~ServerSnapshot()
    {
        if (isConnectionOpen())
            sharedDatabase().rollback();
    }
    ServerSnapshot(const ServerSnapshot&) = delete;
    ServerSnapshot& operator=(const ServerSnapshot&) = delete;
};

struct LookupTable {
    const char* name;
    const char* columns;
};

// What the screens look up by number, taken whole at every pull: small tables. The
// accounts give their names and types only, never a password.
constexpr LookupTable kLookups[] = {
    {"Country", "CountryID, CountryName"}, {"City", "CityID, CityName, CountryID"},
    {"Status", "StatusID, Status"},        {"logindata", "UserId, Username, Usertype"},
    {"TeamSettings", "Name, Value"},
};

void copyLookup(CopyDatabase& copy, const LookupTable& table)
{
    const QString columns = QLatin1String(table.columns);
    const int count = static_cast<int>(columns.count(u',')) + 1;
    copy.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table.name)));
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    CopyStatement insert(
        copy,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(table.name), columns, marks.join(u',')));
    forEachServerRow(QStringLiteral("select %1 from %2").arg(columns, QLatin1String(table.name)), {}, count,
                     [&](const Utf8Row& row) {
                         QVariantList values;
                         for (int i = 0; i < row.count; ++i) {
                             const QByteArrayView cell = row.cells[i];
                             values << (cell.data() ? QVariant(QString::fromUtf8(cell)) : QVariant());
                         }
                         insert.run(values);
                     });
}

qint64 pendingIn(CopyDatabase& copy)
{
    return copy.value(QStringLiteral("SELECT count(DISTINCT ClientID) FROM SyncOutbox")).toLongLong();
}

// Clients the server deleted since the last pull, unless changed here: sending those
// changes tells the user.
qint64 removeDeleted(CopyDatabase& copy, qint64 horizon)
{
    qint64 removed = 0;
    forEachServerRow(
        QStringLiteral("select ClientID from DeletedClients where SyncStamp >= ?"), {horizon}, 1,
        [&](const Utf8Row& row) {
            copy.run(QStringLiteral("DELETE FROM ClientDetails WHERE ClientID = ? AND NOT EXISTS "
                                    "(SELECT 1 FROM SyncOutbox WHERE ClientID = ?)"),
                     {QString::fromUtf8(row.cells[0]).toLongLong(), QString::fromUtf8(row.cells[0]).toLongLong()});
            removed += sqlite3_changes(copy.handle());
        });
    return removed;
}

// Where a Normal User sees only some clients, one that went out of sight (given to
// another owner) leaves no trace in the stamps the person can read: the numbers the
// server still shows are compared with the copy's.
qint64 removeNoLongerVisible(CopyDatabase& copy)
{
    copy.run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS VisibleOnServer (ClientID INTEGER PRIMARY KEY)"));
    copy.run(QStringLiteral("DELETE FROM temp.VisibleOnServer"));
    CopyStatement note(copy, QStringLiteral("INSERT INTO temp.VisibleOnServer (ClientID) VALUES (?)"));
    forEachServerRow(QStringLiteral("select ClientID from ClientDetails"), {}, 1,
                     [&](const Utf8Row& row) { note.run({QString::fromUtf8(row.cells[0]).toLongLong()}); });
    copy.run(QStringLiteral("DELETE FROM ClientDetails WHERE ClientID < ? AND ClientID NOT IN (SELECT ClientID FROM "
                            "temp.VisibleOnServer) AND ClientID NOT IN (SELECT ClientID FROM SyncOutbox)"),
             {kFirstProvisionalClientId});
    const qint64 removed = sqlite3_changes(copy.handle());
    copy.run(QStringLiteral("DROP TABLE temp.VisibleOnServer"));
    return removed;
}

// A first fill adds every client at once: the clients' indexes and the text index are
// made from the table at the end, far faster than row by row.
void layIndexesAside(CopyDatabase& copy)
{
    for (const QString& trigger : schema::textIndexTriggerNames())
        copy.run(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
    for (const schema::Index& index : schema::indexes()) {
        if (index.table == QLatin1String("ClientDetails"))
            copy.run(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name));
    }
}

void rebuildIndexes(CopyDatabase& copy)
{
    const Dialect sqlite(Engine::SQLite);
    for (const schema::Index& index : schema::indexes()) {
        const QString statement = schema::createIndexStatement(index, sqlite);
        if (index.table == QLatin1String("ClientDetails") && !statement.isEmpty())
            copy.run(statement);
    }
    for (const QString& statement : schema::createTextIndexStatements(sqlite))
        copy.run(statement);
    copy.run(QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(schema::clientTextIndex().name));
    // One part instead of the many a rebuild leaves: merged later, they would be merged
    // bit by bit by the next pulls' writes, each paying for it.
    copy.run(QStringLiteral("INSERT INTO %1 (%1) VALUES ('optimize')").arg(schema::clientTextIndex().name));
}

// Which clients a pull reads, page by page in the order of an index: every one for a
// first fill (by number), else those stamped since the horizon (by stamp and number).
struct ClientPages {
    bool everyClient = false;
    qint64 horizon = 0;

    QString condition(bool afterKey) const
    {
        if (everyClient)
            return afterKey ? QStringLiteral("where ClientID > ?") : QString();
        return afterKey ? QStringLiteral("where SyncStamp >= ? and (SyncStamp, ClientID) > (?, ?)")
                        : QStringLiteral("where SyncStamp >= ?");
    }
    QString order() const { return everyClient ? QStringLiteral("ClientID") : QStringLiteral("SyncStamp, ClientID"); }
    QVariantList values(const std::optional<std::pair<qint64, qint64>>& after) const
    {
        QVariantList values;
        if (!everyClient)
            values << horizon;
        if (after && !everyClient)
            values << after->first;
        if (after)
            values << after->second;
        return values;
    }
};

bool pullClients(CopyDatabase& copy, const ClientPages& pages, const SyncProgress& progress, PullOutcome& outcome)
{
    if (!pages.everyClient) {
        // The stamps since the last pull pick out few rows; a table whose statistics
        // are stale (after a bulk copy, say) would otherwise be read whole for them.
        execute(QStringLiteral("SET LOCAL enable_seqscan = off"));
    }
    const qint64 total =
        count(QStringLiteral("select count(*) from ClientDetails %1").arg(pages.condition(false)), pages.values({}));
    const int columns = static_cast<int>(clientColumns().size());
    const int stampAt = clientColumnIndex(QStringLiteral("SyncStamp"));
    CopyClientWriter writer(copy.handle());
    qint64 done = 0;
    std::optional<std::pair<qint64, qint64>> after;
    for (;;) {
        const QString page = QStringLiteral("select %1 from ClientDetails %2 order by %3 limit %4")
                                 .arg(serverClientColumns(), pages.condition(after.has_value()), pages.order())
                                 .arg(kPageRows);
        int rows = 0;
        forEachServerRow(page, pages.values(after), columns, [&](const Utf8Row& row) {
            ++rows;
            if (writer.write(row))
                ++outcome.clientsChanged;
            after = {QByteArray(row.cells[stampAt].data(), row.cells[stampAt].size()).toLongLong(),
                     QByteArray(row.cells[0].data(), row.cells[0].size()).toLongLong()};
        });
        done += rows;
        if (progress && !progress(std::min(done, total), total))
            return false;
        if (rows < kPageRows)
            return true;
    }
}

} // namespace

QString localCopyPath(const ServerLogin& login, const QString& person)
{
    const QString server = QStringLiteral("%1\n%2\n%3\n%4").arg(login.host, portText(login), login.database, person);
    const QByteArray key = QCryptographicHash::hash(server.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder + QStringLiteral("/offline/copy-") + QString::fromLatin1(key) + QStringLiteral(".sqlite");
}

namespace {

PullOutcome pull(const QString& copyPath, const SyncProgress& progress)
{
    CopyDatabase copy(copyPath);
    ConnectionScope server;
    PullOutcome outcome;
    const ServerSnapshot snapshot;
    // Every transaction older than this one had ended when the snapshot was taken, so
    // the snapshot shows all it wrote; anything newer is read again next time.
    const qint64 nextHorizon = count(QStringLiteral("select pg_snapshot_xmin(pg_current_snapshot())::text::bigint"));
    const QString stored = copy.state(kPullHorizon);
    const bool firstFill = stored.isEmpty();
    const qint64 horizon = stored.toLongLong();
    const bool ownOnly = readClientVisibility(server) == ClientVisibility::Own;

    CopyTransaction transaction(copy);
    if (firstFill)
        layIndexesAside(copy);
    if (!pullClients(copy, ClientPages{firstFill, horizon}, progress, outcome)) {
        outcome = {};
        outcome.cancelled = true;
        return outcome;
    }
    if (!firstFill)
        outcome.clientsRemoved += removeDeleted(copy, horizon);
    if (ownOnly && !firstFill)
        outcome.clientsRemoved += removeNoLongerVisible(copy);
    for (const LookupTable& table : kLookups)
        copyLookup(copy, table);
    if (firstFill)
        rebuildIndexes(copy);
    copy.setState(kPullHorizon, QString::number(nextHorizon));
    copy.setState(kLastPullAt, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    transaction.commit();
    if (firstFill) {
        // The whole fill sits in the write-ahead log; moved into the file now, it does
        // not weigh on the next write.
        copy.run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    return outcome;
}

} // namespace

PullOutcome pullFromServer(const QString& copyPath, const SyncProgress& progress)
{
    try {
        return pull(copyPath, progress);
    } catch (const DbError& error) {
        // The copy takes the whole pull in one transaction: cut off, it keeps what it had.
        throw DbError(error.failure(),
                      QStringLiteral("The local copy could not be brought up to date from the server: %1\nIt keeps "
                                     "what it held before.")
                          .arg(error.message()));
    }
}

bool hasLocalCopy(const QString& copyPath)
{
    if (!QFileInfo::exists(copyPath))
        return false;
    CopyDatabase copy(copyPath);
    return !copy.state(kPullHorizon).isEmpty();
}

QDateTime lastPullAt(const QString& copyPath)
{
    if (!QFileInfo::exists(copyPath))
        return {};
    CopyDatabase copy(copyPath);
    return QDateTime::fromString(copy.state(kLastPullAt), Qt::ISODate);
}

void resetLocalCopy(const QString& copyPath)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString file = copyPath + QLatin1String(suffix);
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw DbError(QStringLiteral("The local copy %1 could not be removed.").arg(file));
    }
}

qint64 pendingChangeCount(const QString& copyPath)
{
    if (!QFileInfo::exists(copyPath))
        return 0;
    CopyDatabase copy(copyPath);
    return pendingIn(copy);
}

void rememberServerLogin(const QString& copyPath, const QString& user, const QString& password, const QString& userType)
{
    const QString hash = hashPassword(password);
    CopyDatabase copy(copyPath);
    CopyTransaction transaction(copy, CopyTransaction::Mode::Local);
    copy.setState(kLoginUser, user);
    copy.setState(kLoginHash, hash);
    copy.setState(kLoginType, userType);
    transaction.commit();
}

std::optional<QString> checkOfflineLogin(const QString& copyPath, const QString& user, const QString& password)
{
    if (!QFileInfo::exists(copyPath))
        return std::nullopt;
    CopyDatabase copy(copyPath);
    const QString hash = copy.state(kLoginHash);
    if (user.isEmpty() || copy.state(kLoginUser) != user || hash.isEmpty() || !verifyPassword(hash, password))
        return std::nullopt;
    return copy.state(kLoginType);
}

} // namespace data::offline
