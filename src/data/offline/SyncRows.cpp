/*
 * Reads and writes the rows a synchronisation moves between the copy and the server, as texts in
 * clientColumns() order. readPending groups the copy's outbox by client. copyRow, serverRow and
 * serverRows read one side's rows. settle and settleInTransaction clear the sent changes from the
 * copy, renumber an added client and store the server's row. On the server, recordApplied writes
 * the sent change numbers into SyncApplied inside the caller's transaction, and appliedChanges
 * reads them back, so a run cut off after the server's commit does not apply them twice.
 */
#include "data/offline/SyncRows.h"

#include "data/clients/ClientUpdates.h"
#include "data/engine/Sql.h"
#include "data/offline/CopyDatabase.h"
#include "data/offline/SyncHook.h"

#include <functional>

namespace data::offline {

std::vector<PendingClient> readPending(CopyDatabase& copy)
{
    std::vector<PendingClient> clients;
    // Maps a client number to its position in clients, so that every change of one client lands on
    // one entry, kept in the order of the client's first change.
    QHash<qint64, std::size_t> at;
    copy.forEachRow(QStringLiteral("SELECT ClientID, Seq, ChangeID, Kind, MadeBy, MadeAt FROM SyncOutbox ORDER BY Seq"),
                    {}, [&](const Utf8Row& row) {
                        const RowTexts t = rowTexts(row);
                        const qint64 id = t[0]->toLongLong();
                        if (!at.contains(id)) {
                            at.insert(id, clients.size());
                            // The initialiser follows the field order of PendingClient.
                            clients.push_back({id, 0, {}, false, false, {}, {}});
                        }
                        PendingClient& client = clients[at.value(id)];
                        // Rows arrive in Seq order, so the last row sets lastSeq, madeBy and
                        // madeAt.
                        client.lastSeq = t[1]->toLongLong();
                        client.changeIds << *t[2];
                        // added stays true once any change was an add, while deleted reflects only
                        // the latest change. For example, the kinds add, edit, delete give added
                        // and deleted both true.
                        client.added = client.added || *t[3] == QLatin1String("add");
                        client.deleted = *t[3] == QLatin1String("delete");
                        client.madeBy = t[4].value_or(QString());
                        client.madeAt = QDateTime::fromString(t[5].value_or(QString()), Qt::ISODate);
                    });
    return clients;
}

std::optional<RowTexts> copyRow(CopyDatabase& copy, const QString& table, qint64 clientId)
{
    std::optional<RowTexts> found;
    // The table name is placed into the SQL text, so it must be a table the copy defines. If
    // several rows match, the last one read wins.
    copy.forEachRow(QStringLiteral("SELECT %1 FROM %2 WHERE ClientID = ?").arg(plainClientColumns(), table), {clientId},
                    [&](const Utf8Row& row) { found = rowTexts(row); });
    return found;
}

std::optional<RowTexts> serverRow(qint64 clientId, bool lock)
{
    std::optional<RowTexts> found;
    // With lock set, " for update" holds the row until the server transaction ends.
    forEachServerRow(QStringLiteral("select %1 from ClientDetails where ClientID = ?%2")
                         .arg(serverClientColumns(), lock ? QStringLiteral(" for update") : QString()),
                     {clientId}, static_cast<int>(clientColumns().size()),
                     [&](const Utf8Row& row) { found = rowTexts(row); });
    return found;
}

QString field(const RowTexts& row, const char* column)
{
    // A NULL reads as an empty string.
    return row[static_cast<std::size_t>(clientColumnIndex(QLatin1String(column)))].value_or(QString());
}

// The server's row into the copy, in place of the copy's.
void storeServerRow(CopyDatabase& copy, const RowTexts& row)
{
    // texts is sized once, so its byte arrays never move, and the views in cells stay valid until
    // write(). NULL cells stay as empty default views.
    std::vector<QByteArray> texts(row.size());
    std::vector<QByteArrayView> cells(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (!row[i])
            continue;
        texts[i] = row[i]->toUtf8();
        cells[i] = QByteArrayView(texts[i].constData(), texts[i].size());
    }
    CopyClientWriter(copy.handle()).write(Utf8Row{cells.data(), static_cast<int>(cells.size())});
}

void forgetChanges(CopyDatabase& copy, const PendingClient& client)
{
    // Only changes up to lastSeq are removed, so a change queued after readPending stays in the
    // outbox for the next synchronisation.
    copy.run(QStringLiteral("DELETE FROM SyncOutbox WHERE ClientID = ? AND Seq <= ?"),
             {client.clientId, client.lastSeq});
    copy.run(QStringLiteral("DELETE FROM SyncBase WHERE ClientID = ?"), {client.clientId});
}

void moveClientInCopy(CopyDatabase& copy, qint64 from, qint64 to)
{
    // The row itself is removed rather than renumbered; callers store the server's row afterwards.
    copy.run(QStringLiteral("DELETE FROM ClientDetails WHERE ClientID = ?"), {from});
    for (const char* table : {"ClientHistory", "DeletedClients", "SyncOutbox"})
        copy.run(QStringLiteral("UPDATE %1 SET ClientID = ? WHERE ClientID = ?").arg(QLatin1String(table)), {to, from});
}

// After the server kept the client's changes: the copy forgets them and takes the
// server's row (under the server's number, for a client added here).
void settle(CopyDatabase& copy, const PendingClient& client, const std::optional<RowTexts>& server)
{
    passSyncPoint();
    CopyTransaction transaction(copy);
    settleInTransaction(copy, client, server);
    transaction.commit();
}

void settleInTransaction(CopyDatabase& copy, const PendingClient& client, const std::optional<RowTexts>& server)
{
    forgetChanges(copy, client);
    // With no server row, the copy's number is kept, and moveClientInCopy only deletes the row,
    // since from and to are equal. For example, a client added here as 7 and kept by the server as
    // 1042 has row 7 removed and its history moved to 1042.
    const qint64 serverId = server ? field(*server, "ClientID").toLongLong() : client.clientId;
    if (!server || serverId != client.clientId)
        moveClientInCopy(copy, client.clientId, serverId);
    if (server)
        storeServerRow(copy, *server);
}

namespace {

// Rows of SyncApplied gathered for one insert.
class AppliedRows {
public:
    void add(const QString& changeId, qint64 serverId)
    {
        // current_user is filled in by the server.
        m_rows << QStringLiteral("(?, ?, current_user, ?)");
        m_values << changeId << serverId << m_now;
        // Each row takes three parameters, so a full statement of 500 rows binds 1500 values.
        if (m_rows.size() >= kRowsPerInsert)
            flush();
    }

    void flush()
    {
        if (m_rows.isEmpty())
            return;
        execute(QStringLiteral("insert into SyncApplied (ChangeID, ClientID, AppliedBy, AppliedAt) values %1")
                    .arg(m_rows.join(QStringLiteral(", "))),
                m_values);
        m_rows.clear();
        m_values.clear();
    }

private:
    static constexpr qsizetype kRowsPerInsert = 500;
    // Stamped once per object, so every row gathered in it shares one time.
    const QString m_now = stampNow();
    QStringList m_rows;
    QVariantList m_values;
};

} // namespace

// The changes are recorded under serverId, which for an add is the number the server just gave.
void recordApplied(const PendingClient& client, qint64 serverId)
{
    AppliedRows rows;
    for (const QString& changeId : client.changeIds)
        rows.add(changeId, serverId);
    rows.flush();
}

// Each client is recorded under its own number, which fits clients that already exist on the
// server.
void recordApplied(const std::vector<PendingClient>& clients)
{
    AppliedRows rows;
    for (const PendingClient& client : clients) {
        for (const QString& changeId : client.changeIds)
            rows.add(changeId, client.clientId);
    }
    rows.flush();
}

namespace {

// Statements with a list of values, in parts the server takes comfortably.
constexpr qsizetype kListPart = 500;

template <typename Value>
void inParts(const QList<Value>& all, const std::function<void(const QString& marks, const QVariantList&)>& run)
{
    // For example, 1200 values run three statements of 500, 500 and 200. An empty list runs none.
    for (qsizetype from = 0; from < all.size(); from += kListPart) {
        QStringList marks;
        QVariantList values;
        for (qsizetype i = from; i < std::min(all.size(), from + kListPart); ++i) {
            marks << QStringLiteral("?");
            values << all.at(i);
        }
        run(marks.join(u','), values);
    }
}

} // namespace

// The changes of this copy the server already kept (a synchronisation cut off after
// the server's commit), by change number, with the server's number of their client.
QHash<QString, qint64> appliedChanges(const std::vector<PendingClient>& clients)
{
    QStringList ids;
    for (const PendingClient& client : clients)
        ids << client.changeIds;
    QHash<QString, qint64> applied;
    // A change number missing from the result was not kept by the server.
    inParts<QString>(ids, [&](const QString& marks, const QVariantList& values) {
        forEachRow(QStringLiteral("select ChangeID, ClientID from SyncApplied where ChangeID in (%1)").arg(marks),
                   values, [&](const RowReader& r) { applied.insert(r.value(0).toString(), r.value(1).toLongLong()); });
    });
    return applied;
}

// The server's rows of the clients, as they stand, by number.
QHash<qint64, RowTexts> serverRows(const QList<qint64>& ids, bool lock)
{
    // Locks taken in one order: two desks sending overlapping groups wait for each
    // other instead of deadlocking.
    const QString locking = lock ? QStringLiteral(" order by ClientID for update") : QString();
    // Rows are keyed by their ClientID, taken from column 0. A client the server does not return
    // is simply absent from the result.
    QHash<qint64, RowTexts> rows;
    inParts<qint64>(ids, [&](const QString& marks, const QVariantList& values) {
        forEachServerRow(QStringLiteral("select %1 from ClientDetails where ClientID in (%2)%3")
                             .arg(serverClientColumns(), marks, locking),
                         values, static_cast<int>(clientColumns().size()), [&](const Utf8Row& row) {
                             RowTexts texts = rowTexts(row);
                             const qint64 id = texts[0]->toLongLong();
                             rows.insert(id, std::move(texts));
                         });
    });
    return rows;
}

} // namespace data::offline
