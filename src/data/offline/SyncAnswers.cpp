/*
 * Builds the conflict questions shown to the user during one synchronisation and remembers the
 * answers. question() turns a column's two values into a FieldConflict with readable values, keyed
 * by client number, column and both raw values. ask() collects the questions whose keys are not
 * answered yet, drops duplicates, asks the decisions callback once for all of them, and stores the
 * answers by key so that answer() finds them later. Deleted clients are asked about in the same
 * way through askDeleted(), and restore() asks about a single client on its own when it was not in
 * that batch.
 */
#include "data/offline/SyncAnswers.h"

#include "data/engine/DbError.h"
#include "data/offline/CopyDatabase.h"

namespace data::offline {
namespace {

// The caption the user sees for a column. A column missing from the table is shown under its own
// name, because value() falls back to the column itself.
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
    // A missing (NULL) value reads as an empty string.
    if (!value)
        return {};
    // Only these columns hold a number that another table names. The value is passed to the query
    // as an integer.
    const std::pair<const char*, const char*> lookups[] = {
        {"StatusID", "SELECT Status FROM Status WHERE StatusID = ?"},
        {"City", "SELECT CityName FROM City WHERE CityID = ?"},
        {"OwnerID", "SELECT Username FROM logindata WHERE UserId = ?"},
    };
    for (const auto& [name, sql] : lookups) {
        if (column == QLatin1String(name)) {
            const QString text = copy.value(QLatin1String(sql), {value->toLongLong()}).toString();
            // When the lookup finds no name, or an empty one (say, a status number no longer in
            // Status), the raw value is shown instead.
            return text.isEmpty() ? *value : text;
        }
    }
    return *value;
}

QString answerKey(qint64 clientId, const QString& column, const std::optional<QString>& mine,
                  const std::optional<QString>& theirs)
{
    // The fields are joined by a control character, and a missing value is written as another one,
    // so NULL and an empty text give different keys. The server's value is part of the key, so a
    // field changed again on the server gets a new key and is asked anew.
    return QStringLiteral("%1\x1f%2\x1f%3\x1f%4")
        .arg(clientId)
        .arg(column, mine.value_or(QStringLiteral("\x1e")), theirs.value_or(QStringLiteral("\x1e")));
}

} // namespace

Answers::Answers(CopyDatabase& copy, const SyncDecisions& decisions, SyncOutcome& outcome)
    : m_copy(copy), m_decisions(decisions), m_outcome(outcome)
{
}

Answers::Question Answers::question(const PendingClient& client, const RowTexts& mine, const RowTexts& theirs,
                                    int index)
{
    // The index selects the same position in clientColumns(), mine and theirs, so it must be below
    // the column count.
    const QString column = clientColumns()[static_cast<std::size_t>(index)].name;
    return question(client, mine, theirs, column, mine[static_cast<std::size_t>(index)],
                    theirs[static_cast<std::size_t>(index)]);
}

Answers::Question Answers::question(const PendingClient& client, const RowTexts& mine, const RowTexts& theirs,
                                    const QString& column, const std::optional<QString>& mineValue,
                                    const std::optional<QString>& theirsValue)
{
    FieldConflict c;
    c.clientId = client.clientId;
    // The client's name comes from this copy's row. Who changed it on the server and when come
    // from the server's ChangedBy and ChangedAt; an empty ChangedAt gives an invalid QDateTime.
    c.clientName = field(mine, "ClientName");
    c.column = column;
    c.caption = captionOf(column);
    c.mine = readable(m_copy, column, mineValue);
    c.theirs = readable(m_copy, column, theirsValue);
    c.mineBy = client.madeBy;
    c.mineAt = client.madeAt;
    c.theirsBy = field(theirs, "ChangedBy");
    c.theirsAt = QDateTime::fromString(field(theirs, "ChangedAt"), Qt::ISODate);
    // The key uses the raw values, not the readable ones, so two statuses that share a name still
    // count as different answers.
    return {answerKey(client.clientId, column, mineValue, theirsValue), c};
}

void Answers::ask(const std::vector<Question>& questions)
{
    std::vector<FieldConflict> open;
    std::vector<QString> keys;
    for (const Question& q : questions) {
        // Skips keys answered in an earlier call and keys repeated within this batch, so each
        // conflict is shown at most once.
        if (!m_answers.count(q.key) && std::find(keys.begin(), keys.end(), q.key) == keys.end()) {
            open.push_back(q.conflict);
            keys.push_back(q.key);
        }
    }
    if (open.empty())
        return;
    // With no callback, nothing can be decided: this throws and stores nothing.
    if (!m_decisions.resolveConflicts)
        throw DbError(QStringLiteral("Fields changed both here and on the server need your decision, but nobody "
                                     "can be asked. Nothing of them was sent."));
    const std::vector<Resolution> resolutions = m_decisions.resolveConflicts(open);
    // The callback must return exactly one resolution per conflict. A shorter list means the user
    // stopped, and nothing of this batch is stored.
    if (resolutions.size() != open.size())
        throw DbError(QStringLiteral("The synchronisation was stopped before every conflict was decided."));
    // Resolutions are matched to keys by position, in the order the conflicts were shown.
    for (std::size_t i = 0; i < keys.size(); ++i)
        m_answers[keys[i]] = resolutions[i];
    m_outcome.conflictsResolved += static_cast<qint64>(keys.size());
}

std::optional<Resolution> Answers::answer(const QString& key) const
{
    const auto found = m_answers.find(key);
    // Returns nothing for a key that was never asked, or whose batch was stopped.
    return found == m_answers.end() ? std::nullopt : std::optional<Resolution>(found->second);
}

void Answers::askDeleted(const std::vector<DeletedWhileEdited>& clients)
{
    // With no callback, nothing is recorded, so restore() then answers false.
    if (clients.empty() || !m_decisions.restoreDeleted)
        return;
    const std::vector<bool> answers = m_decisions.restoreDeleted(clients);
    // Answers are matched to clients by position. When the callback returns fewer answers than
    // clients, the clients past the end stay unrecorded.
    for (std::size_t i = 0; i < clients.size() && i < answers.size(); ++i)
        m_restore.insert(clients[i].clientId, answers[i]);
}

bool Answers::restore(const DeletedWhileEdited& client)
{
    // A client that is not recorded yet is asked about alone. If it still has no answer after
    // that, the default is false, so the client is not restored.
    if (!m_restore.contains(client.clientId))
        askDeleted({client});
    return m_restore.value(client.clientId, false);
}

} // namespace data::offline
