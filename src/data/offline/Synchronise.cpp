#include "data/offline/Synchronise.h"

#include "data/clients/ClientUpdates.h"
#include "data/clients/DeletedClients.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/offline/ClientRows.h"
#include "data/offline/CopyDatabase.h"
#include "data/offline/FieldMerge.h"
#include "data/offline/SyncAnswers.h"
#include "data/offline/SyncHook.h"
#include "data/offline/SyncRows.h"

#include <QHash>
#include <QMap>

namespace data::offline {
namespace {

QString deletedOnServerBy(qint64 clientId, QDateTime& at)
{
    const RecordSet rs =
        query(QStringLiteral("select DeletedBy, DeletedAt from DeletedClients where ClientID = ?"), {clientId});
    if (rs.eof())
        return {};
    at = QDateTime::fromString(rs.text(QStringLiteral("DeletedAt")), Qt::ISODate);
    return rs.text(QStringLiteral("DeletedBy"));
}

// The merge of one client changed here, with the user's answers applied; questions
// holds the conflicts not answered yet.
RowTexts mergeWithAnswers(Answers& answers, const PendingClient& client, const RowTexts& base, const RowTexts& mine,
                          const RowTexts& theirs, std::vector<Answers::Question>& questions)
{
    RowMerge merge = mergeClientRow(base, mine, theirs);
    for (int index : merge.conflicts) {
        Answers::Question q = answers.question(client, mine, theirs, index);
        const std::optional<Resolution> answer = answers.answer(q.key);
        if (!answer)
            questions.push_back(std::move(q));
        else if (*answer == Resolution::KeepMine)
            merge.merged[static_cast<std::size_t>(index)] = mine[static_cast<std::size_t>(index)];
    }
    return merge.merged;
}

// What the merge changes in the server's row of one client, checked against the
// columns' lengths; no columns when the server already holds the merged row.
struct MergedWrite {
    qint64 clientId = 0;
    qint64 version = 0; // the server's row version the merge was made on
    QString madeBy;
    QStringList columns;
    QVariantList values;
};

MergedWrite mergedWrite(qint64 clientId, const RowTexts& theirs, const RowTexts& merged, const PendingClient& client)
{
    MergedWrite write{clientId, field(theirs, "RowVersion").toLongLong(), client.madeBy, {}, {}};
    for (int index : changedColumns(theirs, merged)) {
        const schema::Column& column = clientColumns()[static_cast<std::size_t>(index)];
        write.columns << column.name;
        write.values << typedValue(column, merged[static_cast<std::size_t>(index)]);
    }
    schema::checkLengths(QStringLiteral("ClientDetails"), write.columns, write.values);
    return write;
}

// The server's type of a client column, for the values a statement lists itself.
QString serverType(const QString& columnName)
{
    switch (clientColumns()[static_cast<std::size_t>(clientColumnIndex(columnName))].kind) {
    case schema::Kind::AutoId:
    case schema::Kind::Integer:
    case schema::Kind::BigInteger:
        return QStringLiteral("bigint");
    case schema::Kind::Date:
        return QStringLiteral("date");
    case schema::Kind::Time:
        return QStringLiteral("time");
    case schema::Kind::Text:
        break;
    }
    return QStringLiteral("text");
}

// Writes merged rows, those whose changes touch the same columns (and were made by the
// same person) in one statement, where one statement a client cost a round trip each.
// Each row is written only at the version it was merged on; the caller holds the rows'
// locks, so a row that was not written is refused as changed meanwhile.
void writeMergedTogether(const std::vector<MergedWrite>& writes)
{
    QMap<QString, std::vector<const MergedWrite*>> alike;
    for (const MergedWrite& write : writes) {
        if (!write.columns.isEmpty())
            alike[write.columns.join(u',') + u'\n' + write.madeBy].push_back(&write);
    }
    for (const std::vector<const MergedWrite*>& group : std::as_const(alike)) {
        const MergedWrite& first = *group.front();
        QStringList marks{QStringLiteral("cast(? as bigint)"), QStringLiteral("cast(? as bigint)")};
        QStringList names{QStringLiteral("Id"), QStringLiteral("Version")};
        QStringList assignments;
        for (qsizetype i = 0; i < first.columns.size(); ++i) {
            marks << QStringLiteral("cast(? as %1)").arg(serverType(first.columns.at(i)));
            names << QStringLiteral("V%1").arg(i);
            assignments << QStringLiteral("%1 = v.V%2").arg(first.columns.at(i)).arg(i);
        }
        const QString row = QStringLiteral("(") + marks.join(u',') + QStringLiteral(")");
        QStringList rows;
        QVariantList values{first.madeBy, stampNow()};
        for (const MergedWrite* write : group) {
            rows << row;
            values << write->clientId << write->version << write->values;
        }
        const QString sql =
            QStringLiteral("update ClientDetails set %1, RowVersion = ClientDetails.RowVersion + 1, ChangedBy = ?, "
                           "ChangedAt = ? from (values %2) as v(%3) where ClientDetails.ClientID = v.Id and "
                           "ClientDetails.RowVersion = v.Version")
                .arg(assignments.join(QStringLiteral(", ")), rows.join(u','), names.join(u','));
        if (execute(sql, values) != static_cast<qint64>(group.size()))
            refuseUnchanged(first.clientId);
    }
}

// A client added here reaches the server with its fields; its number, version and
// stamp are the server's to give, and its owner is the person who sends it.
bool isSentOnAdd(const QString& column)
{
    for (const char* skipped : {"ClientID", "RowVersion", "SyncStamp", "OwnerID"}) {
        if (column == QLatin1String(skipped))
            return false;
    }
    return true;
}

QList<qint64> clientIds(const std::vector<PendingClient>& clients)
{
    QList<qint64> ids;
    ids.reserve(static_cast<qsizetype>(clients.size()));
    for (const PendingClient& client : clients)
        ids << client.clientId;
    return ids;
}

class Sender {
public:
    Sender(CopyDatabase& copy, const ConnectionScope& server, const SyncDecisions& decisions, SyncOutcome& outcome)
        : m_copy(copy), m_server(server), m_answers(copy, decisions, outcome), m_outcome(outcome)
    {
    }

    // Every conflict the clients' changes meet on the server as it stands, asked at once.
    void askUpFront(const std::vector<PendingClient>& clients)
    {
        m_applied = appliedChanges(clients);
        QList<qint64> changed;
        for (const PendingClient& client : clients) {
            if (!client.added && !client.deleted)
                changed << client.clientId;
        }
        const QHash<qint64, RowTexts> server = serverRows(changed);
        std::vector<Answers::Question> questions;
        std::vector<DeletedWhileEdited> deleted;
        for (const PendingClient& client : clients) {
            if (client.added || client.deleted)
                continue;
            const std::optional<RowTexts> mine = copyRow(m_copy, QStringLiteral("ClientDetails"), client.clientId);
            const auto theirs = server.constFind(client.clientId);
            if (!mine)
                continue;
            if (theirs == server.constEnd()) {
                deleted.push_back({client.clientId, field(*mine, "ClientName"), {}, {}});
                deleted.back().deletedBy = deletedOnServerBy(client.clientId, deleted.back().deletedAt);
                continue;
            }
            const RowTexts base = copyRow(m_copy, QStringLiteral("SyncBase"), client.clientId).value_or(*theirs);
            mergeWithAnswers(m_answers, client, base, *mine, *theirs, questions);
        }
        m_answers.askDeleted(deleted);
        m_answers.ask(questions);
    }

    // Clients only edited here, sent as one group: one transaction on the server and one
    // in the copy for all of them, where each client on its own costs some ten round
    // trips. Returns the clients left for send(): added or deleted here, cut off before,
    // gone from the server, or with a conflict that still needs the user's answer.
    std::vector<PendingClient> sendTogether(const std::vector<PendingClient>& group)
    {
        std::vector<PendingClient> left;
        std::vector<PendingClient> candidates;
        QHash<qint64, RowTexts> mine;
        QHash<qint64, RowTexts> base;
        for (const PendingClient& client : group) {
            std::optional<RowTexts> row;
            if (!client.added && !client.deleted && !alreadyApplied(client))
                row = copyRow(m_copy, QStringLiteral("ClientDetails"), client.clientId);
            if (!row) {
                left.push_back(client);
                continue;
            }
            mine.insert(client.clientId, *row);
            if (const std::optional<RowTexts> kept = copyRow(m_copy, QStringLiteral("SyncBase"), client.clientId))
                base.insert(client.clientId, *kept);
            candidates.push_back(client);
        }
        std::vector<PendingClient> sent;
        std::vector<PendingClient> skipped;
        QHash<qint64, RowTexts> stored;
        runTransaction([&] {
            sent.clear();
            skipped.clear();
            std::vector<MergedWrite> writes;
            const QHash<qint64, RowTexts> theirs = serverRows(clientIds(candidates), true);
            for (const PendingClient& client : candidates) {
                const auto row = theirs.constFind(client.clientId);
                if (row == theirs.constEnd()) {
                    skipped.push_back(client);
                    continue;
                }
                std::vector<Answers::Question> questions;
                const RowTexts merged = mergeWithAnswers(m_answers, client, base.value(client.clientId, *row),
                                                         mine.value(client.clientId), *row, questions);
                if (!questions.empty()) {
                    skipped.push_back(client);
                    continue;
                }
                writes.push_back(mergedWrite(client.clientId, *row, merged, client));
                sent.push_back(client);
            }
            if (sent.empty())
                return;
            writeMergedTogether(writes);
            recordApplied(sent);
            stored = serverRows(clientIds(sent));
        });
        left.insert(left.end(), skipped.begin(), skipped.end());
        if (sent.empty())
            return left;
        passSyncPoint();
        CopyTransaction transaction(m_copy);
        for (const PendingClient& client : sent) {
            const auto row = stored.constFind(client.clientId);
            settleInTransaction(m_copy, client, row == stored.constEnd() ? std::nullopt : std::optional(*row));
        }
        transaction.commit();
        passSyncPoint();
        m_outcome.changesSent += static_cast<qint64>(sent.size());
        return left;
    }

    // The server's number of the client when it already kept some of its changes.
    std::optional<qint64> alreadyApplied(const PendingClient& client) const
    {
        for (const QString& changeId : client.changeIds) {
            const auto found = m_applied.constFind(changeId);
            if (found != m_applied.constEnd())
                return *found;
        }
        return std::nullopt;
    }

    void send(const PendingClient& client)
    {
        if (const std::optional<qint64> serverId = alreadyApplied(client)) {
            const QStringList later = notApplied(client);
            const std::optional<RowTexts> server = serverRow(*serverId, false);
            if (client.added && !client.deleted && !later.isEmpty() && server)
                return update(renumberAppliedAdd(client, later, *server));
            if (later.isEmpty() || client.added || client.deleted || !server)
                return settle(m_copy, client, server);
            // Cut off after the server kept the first changes, and changed here again
            // since: the rest is merged over the server's row as it kept them.
            PendingClient rest = client;
            rest.changeIds = later;
            settleApplied(client, *server);
            return update(rest);
        }
        if (client.added && client.deleted) {
            CopyTransaction transaction(m_copy);
            forgetChanges(m_copy, client);
            transaction.commit();
            return;
        }
        if (client.added)
            add(client);
        else if (client.deleted)
            remove(client);
        else
            update(client);
    }

private:
    QStringList notApplied(const PendingClient& client) const
    {
        QStringList later;
        for (const QString& changeId : client.changeIds) {
            if (!m_applied.contains(changeId))
                later << changeId;
        }
        return later;
    }

    // Cut off after the server took a client added here, and changed here again since:
    // in one transaction of the copy, the client takes the server's number, the row
    // the server kept becomes the base of the later changes, and the copy's row keeps
    // what was written here; the later changes are then sent as any others.
    PendingClient renumberAppliedAdd(const PendingClient& client, const QStringList& later, const RowTexts& server)
    {
        const std::optional<RowTexts> mine = copyRow(m_copy, QStringLiteral("ClientDetails"), client.clientId);
        const qint64 serverId = field(server, "ClientID").toLongLong();
        passSyncPoint();
        CopyTransaction transaction(m_copy);
        forgetApplied(client);
        moveClientInCopy(m_copy, client.clientId, serverId);
        RowTexts kept = server;
        if (mine) {
            for (const schema::Column& column : clientColumns()) {
                if (isSentOnAdd(column.name)) {
                    const auto i = static_cast<std::size_t>(clientColumnIndex(column.name));
                    kept[i] = (*mine)[i];
                }
            }
        }
        // Not through the writer of the server's rows, which leaves alone a client with
        // changes still to send: this one has them.
        insertRow(QStringLiteral("ClientDetails"), kept);
        keepAsBase(serverId, server);
        transaction.commit();
        PendingClient rest = client;
        rest.clientId = serverId;
        rest.changeIds = later;
        rest.added = false;
        return rest;
    }

    // The client's changes the server already kept leave the outbox.
    void forgetApplied(const PendingClient& client)
    {
        for (const QString& changeId : client.changeIds) {
            if (m_applied.contains(changeId))
                m_copy.run(QStringLiteral("DELETE FROM SyncOutbox WHERE ChangeID = ?"), {changeId});
        }
    }

    // The server's row as the base the changes still to send were made on.
    void keepAsBase(qint64 clientId, const RowTexts& server)
    {
        m_copy.run(QStringLiteral("DELETE FROM SyncBase WHERE ClientID = ?"), {clientId});
        insertRow(QStringLiteral("SyncBase"), server);
    }

    void insertRow(const QString& table, const RowTexts& row)
    {
        QStringList marks;
        QVariantList values;
        for (std::size_t i = 0; i < clientColumns().size(); ++i) {
            marks << QStringLiteral("?");
            values << typedValue(clientColumns()[i], row[i]);
        }
        m_copy.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, plainClientColumns(), marks.join(u',')),
                   values);
    }

    void settleApplied(const PendingClient& client, const RowTexts& server)
    {
        passSyncPoint();
        CopyTransaction transaction(m_copy);
        forgetApplied(client);
        keepAsBase(client.clientId, server);
        transaction.commit();
    }

    void add(const PendingClient& client)
    {
        const std::optional<RowTexts> mine = copyRow(m_copy, QStringLiteral("ClientDetails"), client.clientId);
        if (!mine)
            return settle(m_copy, client, std::nullopt);
        std::optional<RowTexts> stored;
        runTransaction([&] {
            QStringList columns;
            QStringList marks;
            QVariantList values;
            for (const schema::Column& column : clientColumns()) {
                if (!isSentOnAdd(column.name))
                    continue;
                columns << column.name;
                marks << QStringLiteral("?");
                values << typedValue(column, (*mine)[static_cast<std::size_t>(clientColumnIndex(column.name))]);
            }
            schema::checkLengths(QStringLiteral("ClientDetails"), columns, values);
            // The person who adds a client owns it, as on any desk.
            const RecordSet rs =
                query(QStringLiteral("insert into ClientDetails (%1, OwnerID) values (%2, (select UserId from "
                                     "logindata where Username = current_user)) returning ClientID")
                          .arg(columns.join(u','), marks.join(u',')),
                      values);
            const qint64 serverId = rs.field(0).toLongLong();
            recordApplied(client, serverId);
            stored = serverRow(serverId, false);
        });
        passSyncPoint();
        ++m_outcome.clientsAdded;
        ++m_outcome.changesSent;
        settle(m_copy, client, stored);
    }

    void update(const PendingClient& client)
    {
        const std::optional<RowTexts> mine = copyRow(m_copy, QStringLiteral("ClientDetails"), client.clientId);
        if (!mine)
            return settle(m_copy, client, std::nullopt);
        const std::optional<RowTexts> base = copyRow(m_copy, QStringLiteral("SyncBase"), client.clientId);
        for (;;) {
            std::vector<Answers::Question> questions;
            std::optional<RowTexts> stored;
            bool gone = false;
            runTransaction([&] {
                questions.clear();
                const std::optional<RowTexts> theirs = serverRow(client.clientId, true);
                gone = !theirs;
                if (gone)
                    return;
                const RowTexts merged =
                    mergeWithAnswers(m_answers, client, base.value_or(*theirs), *mine, *theirs, questions);
                if (!questions.empty())
                    return;
                writeMergedTogether({mergedWrite(client.clientId, *theirs, merged, client)});
                recordApplied(client, client.clientId);
                stored = serverRow(client.clientId, false);
            });
            if (gone)
                return deletedOnServer(client, *mine);
            if (questions.empty()) {
                passSyncPoint();
                ++m_outcome.changesSent;
                return settle(m_copy, client, stored);
            }
            m_answers.ask(questions);
        }
    }

    // Changed here, deleted on the server meanwhile: the user restores it with the
    // changes, or lets the changes go.
    void deletedOnServer(const PendingClient& client, const RowTexts& mine)
    {
        DeletedWhileEdited deleted{client.clientId, field(mine, "ClientName"), {}, {}};
        deleted.deletedBy = deletedOnServerBy(client.clientId, deleted.deletedAt);
        if (m_answers.restore(deleted)) {
            // Purged meanwhile, or out of the person's sight: it comes back as a new client.
            if (deleted.deletedBy.isEmpty())
                return add(client);
            try {
                restoreDeletedClient(m_server, client.clientId);
            } catch (const AlreadyRestoredError&) {
                // Someone else brought it back first: the changes go onto theirs.
            }
            return update(client);
        }
        CopyTransaction transaction(m_copy);
        forgetChanges(m_copy, client);
        m_copy.run(QStringLiteral("DELETE FROM ClientDetails WHERE ClientID = ?"), {client.clientId});
        transaction.commit();
    }

    // Deleted here: deleted on the server too, unless it changed there since the copy
    // had it, which the user decides.
    void remove(const PendingClient& client)
    {
        const std::optional<RowTexts> base = copyRow(m_copy, QStringLiteral("SyncBase"), client.clientId);
        for (;;) {
            std::optional<Answers::Question> question;
            std::optional<RowTexts> kept;
            runTransaction([&] {
                question.reset();
                kept.reset();
                const std::optional<RowTexts> theirs = serverRow(client.clientId, true);
                if (!theirs)
                    return;
                const qint64 version = field(*theirs, "RowVersion").toLongLong();
                const bool changedThere = base && field(*base, "RowVersion").toLongLong() != version;
                if (changedThere) {
                    Answers::Question q = m_answers.question(client, base.value_or(*theirs), *theirs, deletedColumn(),
                                                             QStringLiteral("deleted"), field(*theirs, "ChangedBy"));
                    q.conflict.mine = QStringLiteral("Deleted");
                    q.conflict.theirs = QStringLiteral("Changed");
                    const std::optional<Resolution> answer = m_answers.answer(q.key);
                    if (!answer) {
                        question = std::move(q);
                        return;
                    }
                    if (*answer == Resolution::KeepTheirs) {
                        kept = theirs;
                        return;
                    }
                }
                keepDeletedClientAside(m_server, client.clientId, version);
                execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {client.clientId});
                recordApplied(client, client.clientId);
            });
            if (question) {
                m_answers.ask({*question});
                continue;
            }
            passSyncPoint();
            if (!kept)
                ++m_outcome.changesSent;
            return settleDeletion(client, kept);
        }
    }

    void settleDeletion(const PendingClient& client, const std::optional<RowTexts>& kept)
    {
        passSyncPoint();
        CopyTransaction transaction(m_copy);
        forgetChanges(m_copy, client);
        if (kept) {
            // The server's changes win: the client comes back here as the server has it.
            m_copy.run(QStringLiteral("DELETE FROM DeletedClients WHERE ClientID = ?"), {client.clientId});
            storeServerRow(m_copy, *kept);
        }
        transaction.commit();
    }

    CopyDatabase& m_copy;
    const ConnectionScope& m_server;
    Answers m_answers;
    SyncOutcome& m_outcome;
    QHash<QString, qint64> m_applied;
};

} // namespace

QString deletedColumn()
{
    return QStringLiteral("(deleted)");
}

namespace {

// Clients sent in one transaction on each side. A group's transaction holds its rows'
// locks on the server, so it is kept small enough not to keep other desks waiting.
constexpr std::size_t kClientsPerGroup = 100;

SyncOutcome sendAndPull(const QString& copyPath, const SyncDecisions& decisions, const SyncProgress& progress)
{
    SyncOutcome outcome;
    {
        CopyDatabase copy(copyPath);
        ConnectionScope server;
        if (currentDialect().engine() != Engine::PostgreSQL)
            throw DbError(QStringLiteral("Only a team server's data can be synchronised with a local copy."));
        const std::vector<PendingClient> clients = readPending(copy);
        Sender sender(copy, server, decisions, outcome);
        sender.askUpFront(clients);
        const auto total = static_cast<qint64>(clients.size());
        qint64 done = 0;
        for (std::size_t from = 0; from < clients.size(); from += kClientsPerGroup) {
            const auto end =
                clients.begin() + static_cast<std::ptrdiff_t>(std::min(clients.size(), from + kClientsPerGroup));
            const std::vector<PendingClient> group(clients.begin() + static_cast<std::ptrdiff_t>(from), end);
            const std::vector<PendingClient> left = sender.sendTogether(group);
            done += static_cast<qint64>(group.size() - left.size());
            if (progress && !progress(done, total)) {
                outcome.cancelled = true;
                return outcome;
            }
            for (const PendingClient& client : left) {
                sender.send(client);
                if (progress && !progress(++done, total)) {
                    outcome.cancelled = true;
                    return outcome;
                }
            }
        }
    }
    outcome.pulled = pullFromServer(copyPath, progress);
    outcome.cancelled = outcome.pulled.cancelled;
    return outcome;
}

} // namespace

SyncOutcome synchronise(const QString& copyPath, const SyncDecisions& decisions, const SyncProgress& progress)
{
    try {
        return sendAndPull(copyPath, decisions, progress);
    } catch (const DbError& error) {
        // Each client's changes reach the server in one transaction and leave the copy
        // in another: whatever was cut off is sent, once, by the next synchronisation.
        throw DbError(error.failure(), QStringLiteral("The synchronisation with the server stopped: %1\nThe changes "
                                                      "sent so far are kept; the next synchronisation sends the rest.")
                                           .arg(error.message()));
    }
}

} // namespace data::offline
