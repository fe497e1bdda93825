#include "data/offline/Synchronise.h"

#include "data/clients/ClientUpdates.h"
#include "data/clients/DeletedClients.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/offline/ClientRows.h"
#include "data/offline/CopyDatabase.h"
#include "data/offline/FieldMerge.h"
#include "data/offline/SyncHook.h"
#include "data/schema/HistoryTriggers.h"

#include <QHash>
#include <QSet>
#include <map>

namespace data::offline {
namespace {

// The changes made here to one client, as the outbox lists them.
struct PendingClient {
    qint64 clientId = 0;
    qint64 lastSeq = 0;
    QStringList changeIds;
    bool added = false;   // added here: the server has never seen it
    bool deleted = false; // the last change here deleted it
    QString madeBy;       // who made the last change, and when
    QDateTime madeAt;
};

std::vector<PendingClient> readPending(CopyDatabase& copy)
{
    std::vector<PendingClient> clients;
    QHash<qint64, std::size_t> at;
    copy.forEachRow(QStringLiteral("SELECT ClientID, Seq, ChangeID, Kind, MadeBy, MadeAt FROM SyncOutbox ORDER BY Seq"),
                    {}, [&](const Utf8Row& row) {
                        const RowTexts t = rowTexts(row);
                        const qint64 id = t[0]->toLongLong();
                        if (!at.contains(id)) {
                            at.insert(id, clients.size());
                            clients.push_back({id, 0, {}, false, false, {}, {}});
                        }
                        PendingClient& client = clients[at.value(id)];
                        client.lastSeq = t[1]->toLongLong();
                        client.changeIds << *t[2];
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
    copy.forEachRow(QStringLiteral("SELECT %1 FROM %2 WHERE ClientID = ?").arg(plainClientColumns(), table), {clientId},
                    [&](const Utf8Row& row) { found = rowTexts(row); });
    return found;
}

std::optional<RowTexts> serverRow(qint64 clientId, bool lock)
{
    std::optional<RowTexts> found;
    forEachServerRow(QStringLiteral("select %1 from ClientDetails where ClientID = ?%2")
                         .arg(serverClientColumns(), lock ? QStringLiteral(" for update") : QString()),
                     {clientId}, static_cast<int>(clientColumns().size()),
                     [&](const Utf8Row& row) { found = rowTexts(row); });
    return found;
}

QString field(const RowTexts& row, const char* column)
{
    return row[static_cast<std::size_t>(clientColumnIndex(QLatin1String(column)))].value_or(QString());
}

// The server's row into the copy, in place of the copy's.
void storeServerRow(CopyDatabase& copy, const RowTexts& row)
{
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
    copy.run(QStringLiteral("DELETE FROM SyncOutbox WHERE ClientID = ? AND Seq <= ?"),
             {client.clientId, client.lastSeq});
    copy.run(QStringLiteral("DELETE FROM SyncBase WHERE ClientID = ?"), {client.clientId});
}

// After the server kept the client's changes: the copy forgets them and takes the
// server's row (under the server's number, for a client added here).
void settle(CopyDatabase& copy, const PendingClient& client, const std::optional<RowTexts>& server)
{
    passSyncPoint();
    CopyTransaction transaction(copy);
    forgetChanges(copy, client);
    const qint64 serverId = server ? field(*server, "ClientID").toLongLong() : client.clientId;
    if (!server || serverId != client.clientId) {
        copy.run(QStringLiteral("DELETE FROM ClientDetails WHERE ClientID = ?"), {client.clientId});
        for (const char* table : {"ClientHistory", "DeletedClients", "SyncOutbox"}) {
            copy.run(QStringLiteral("UPDATE %1 SET ClientID = ? WHERE ClientID = ?").arg(QLatin1String(table)),
                     {serverId, client.clientId});
        }
    }
    if (server)
        storeServerRow(copy, *server);
    transaction.commit();
}

void recordApplied(const PendingClient& client, qint64 serverId)
{
    QStringList rows;
    QVariantList values;
    const QString now = stampNow();
    for (const QString& changeId : client.changeIds) {
        rows << QStringLiteral("(?, ?, current_user, ?)");
        values << changeId << serverId << now;
    }
    execute(QStringLiteral("insert into SyncApplied (ChangeID, ClientID, AppliedBy, AppliedAt) values %1")
                .arg(rows.join(QStringLiteral(", "))),
            values);
}

// Statements with a list of values, in parts the server takes comfortably.
constexpr qsizetype kListPart = 500;

template <typename Value>
void inParts(const QList<Value>& all, const std::function<void(const QString& marks, const QVariantList&)>& run)
{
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

// The changes of this copy the server already kept (a synchronisation cut off after
// the server's commit), by change number, with the server's number of their client.
QHash<QString, qint64> appliedChanges(const std::vector<PendingClient>& clients)
{
    QStringList ids;
    for (const PendingClient& client : clients)
        ids << client.changeIds;
    QHash<QString, qint64> applied;
    inParts<QString>(ids, [&](const QString& marks, const QVariantList& values) {
        forEachRow(QStringLiteral("select ChangeID, ClientID from SyncApplied where ChangeID in (%1)").arg(marks),
                   values, [&](const RowReader& r) { applied.insert(r.value(0).toString(), r.value(1).toLongLong()); });
    });
    return applied;
}

// The server's rows of the clients, as they stand, by number.
QHash<qint64, RowTexts> serverRows(const QList<qint64>& ids)
{
    QHash<qint64, RowTexts> rows;
    inParts<qint64>(ids, [&](const QString& marks, const QVariantList& values) {
        forEachServerRow(
            QStringLiteral("select %1 from ClientDetails where ClientID in (%2)").arg(serverClientColumns(), marks),
            values, static_cast<int>(clientColumns().size()), [&](const Utf8Row& row) {
                RowTexts texts = rowTexts(row);
                const qint64 id = texts[0]->toLongLong();
                rows.insert(id, std::move(texts));
            });
    });
    return rows;
}

QString captionOf(const QString& column)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("ClientName"), QStringLiteral("Client name")},
        {QStringLiteral("Company"), QStringLiteral("Company")},
        {QStringLiteral("Designation"), QStringLiteral("Designation")},
        {QStringLiteral("Email"), QStringLiteral("Email")},
        {QStringLiteral("Phone"), QStringLiteral("Phone")},
        {QStringLiteral("CompanyType"), QStringLiteral("Company type")},
        {QStringLiteral("CompanySize"), QStringLiteral("Company size")},
        {QStringLiteral("CompanyDescription"), QStringLiteral("Company description")},
        {QStringLiteral("Comments"), QStringLiteral("Interaction log")},
        {QStringLiteral("StatusID"), QStringLiteral("Status")},
        {QStringLiteral("City"), QStringLiteral("City")},
        {QStringLiteral("FollowUpOn"), QStringLiteral("Follow-up date")},
        {QStringLiteral("FollowUpTime"), QStringLiteral("Follow-up time")},
        {QStringLiteral("DemoScheduledon"), QStringLiteral("Demo scheduled on")},
        {QStringLiteral("DemoGivenOn"), QStringLiteral("Demo given on")},
        {QStringLiteral("ProposalSentOn"), QStringLiteral("Proposal sent on")},
        {QStringLiteral("OwnerID"), QStringLiteral("Owner")},
        {QStringLiteral("Slno"), QStringLiteral("Serial number")},
        {deletedColumn(), QStringLiteral("Deleted")},
    };
    return captions.value(column, column);
}

// A value as the user reads it: a status's or city's name rather than its number.
QString readable(CopyDatabase& copy, const QString& column, const std::optional<QString>& value)
{
    if (!value)
        return {};
    const std::pair<const char*, const char*> lookups[] = {
        {"StatusID", "SELECT Status FROM Status WHERE StatusID = ?"},
        {"City", "SELECT CityName FROM City WHERE CityID = ?"},
        {"OwnerID", "SELECT Username FROM logindata WHERE UserId = ?"},
    };
    for (const auto& [name, sql] : lookups) {
        if (column == QLatin1String(name)) {
            const QString text = copy.value(QLatin1String(sql), {value->toLongLong()}).toString();
            return text.isEmpty() ? *value : text;
        }
    }
    return *value;
}

QString answerKey(qint64 clientId, const QString& column, const std::optional<QString>& mine,
                  const std::optional<QString>& theirs)
{
    return QStringLiteral("%1\x1f%2\x1f%3\x1f%4")
        .arg(clientId)
        .arg(column, mine.value_or(QStringLiteral("\x1e")), theirs.value_or(QStringLiteral("\x1e")));
}

// What the user answered, by client, field and the two values they were shown; a
// field whose server value changed again meanwhile is asked anew.
class Answers {
public:
    Answers(CopyDatabase& copy, const SyncDecisions& decisions, SyncOutcome& outcome)
        : m_copy(copy), m_decisions(decisions), m_outcome(outcome)
    {
    }

    struct Question {
        QString key;
        FieldConflict conflict;
    };

    Question question(const PendingClient& client, const RowTexts& mine, const RowTexts& theirs, int index)
    {
        const QString column = clientColumns()[static_cast<std::size_t>(index)].name;
        return question(client, mine, theirs, column, mine[static_cast<std::size_t>(index)],
                        theirs[static_cast<std::size_t>(index)]);
    }

    Question question(const PendingClient& client, const RowTexts& mine, const RowTexts& theirs, const QString& column,
                      const std::optional<QString>& mineValue, const std::optional<QString>& theirsValue)
    {
        FieldConflict c;
        c.clientId = client.clientId;
        c.clientName = field(mine, "ClientName");
        c.column = column;
        c.caption = captionOf(column);
        c.mine = readable(m_copy, column, mineValue);
        c.theirs = readable(m_copy, column, theirsValue);
        c.mineBy = client.madeBy;
        c.mineAt = client.madeAt;
        c.theirsBy = field(theirs, "ChangedBy");
        c.theirsAt = QDateTime::fromString(field(theirs, "ChangedAt"), Qt::ISODate);
        return {answerKey(client.clientId, column, mineValue, theirsValue), c};
    }

    // Asks the user about every question not answered yet, all at once.
    void ask(const std::vector<Question>& questions)
    {
        std::vector<FieldConflict> open;
        std::vector<QString> keys;
        for (const Question& q : questions) {
            if (!m_answers.count(q.key) && std::find(keys.begin(), keys.end(), q.key) == keys.end()) {
                open.push_back(q.conflict);
                keys.push_back(q.key);
            }
        }
        if (open.empty())
            return;
        if (!m_decisions.resolveConflicts)
            throw DbError(QStringLiteral("Fields changed both here and on the server need your decision, but "
                                         "nobody can be asked. Nothing of them was sent."));
        const std::vector<Resolution> resolutions = m_decisions.resolveConflicts(open);
        if (resolutions.size() != open.size())
            throw DbError(QStringLiteral("The synchronisation was stopped before every conflict was decided."));
        for (std::size_t i = 0; i < keys.size(); ++i)
            m_answers[keys[i]] = resolutions[i];
        m_outcome.conflictsResolved += static_cast<qint64>(keys.size());
    }

    std::optional<Resolution> answer(const QString& key) const
    {
        const auto found = m_answers.find(key);
        return found == m_answers.end() ? std::nullopt : std::optional<Resolution>(found->second);
    }

    bool restore(const DeletedWhileEdited& deleted)
    {
        if (!m_decisions.restoreDeleted)
            return false;
        const std::vector<bool> answers = m_decisions.restoreDeleted({deleted});
        return !answers.empty() && answers.front();
    }

private:
    CopyDatabase& m_copy;
    const SyncDecisions& m_decisions;
    SyncOutcome& m_outcome;
    std::map<QString, Resolution> m_answers;
};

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

void writeMerged(qint64 clientId, const RowTexts& theirs, const RowTexts& merged, const PendingClient& client)
{
    const std::vector<int> changed = changedColumns(theirs, merged);
    if (changed.empty())
        return;
    QStringList columns;
    QVariantList values;
    for (int index : changed) {
        const schema::Column& column = clientColumns()[static_cast<std::size_t>(index)];
        columns << column.name;
        values << typedValue(column, merged[static_cast<std::size_t>(index)]);
    }
    schema::checkLengths(QStringLiteral("ClientDetails"), columns, values);
    QStringList assignments;
    for (const QString& column : columns)
        assignments << column + QStringLiteral(" = ?");
    values << client.madeBy << stampNow() << clientId << field(theirs, "RowVersion").toLongLong();
    const QString sql = QStringLiteral("update ClientDetails set %1, RowVersion = RowVersion + 1, ChangedBy = ?, "
                                       "ChangedAt = ? where ClientID = ? and RowVersion = ?")
                            .arg(assignments.join(QStringLiteral(", ")));
    if (execute(sql, values) == 0)
        refuseUnchanged(clientId);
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
        for (const PendingClient& client : clients) {
            const auto theirs = server.constFind(client.clientId);
            if (client.added || client.deleted || theirs == server.constEnd())
                continue;
            const std::optional<RowTexts> mine = copyRow(m_copy, QStringLiteral("ClientDetails"), client.clientId);
            if (!mine)
                continue;
            const RowTexts base = copyRow(m_copy, QStringLiteral("SyncBase"), client.clientId).value_or(*theirs);
            mergeWithAnswers(m_answers, client, base, *mine, *theirs, questions);
        }
        m_answers.ask(questions);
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
            settle(m_copy, client, serverRow(*serverId, false));
            return;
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
                writeMerged(client.clientId, *theirs, merged, client);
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
        qint64 done = 0;
        for (const PendingClient& client : clients) {
            sender.send(client);
            if (progress && !progress(++done, static_cast<qint64>(clients.size()))) {
                outcome.cancelled = true;
                return outcome;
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
