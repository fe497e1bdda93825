#pragma once

#include "data/offline/SyncRows.h"
#include "data/offline/Synchronise.h"

#include <QHash>
#include <map>
#include <optional>
#include <vector>

namespace data::offline {

class CopyDatabase;

// What the user answered during one synchronisation: for conflicts, by client, field
// and the two values they were shown (a field whose server value changed again
// meanwhile is asked anew); for clients deleted on the server, by client.
class Answers {
public:
    Answers(CopyDatabase& copy, const SyncDecisions& decisions, SyncOutcome& outcome);

    struct Question {
        QString key;
        FieldConflict conflict;
    };
    // The conflict of the field (an index of clientColumns()) as the user is shown it.
    Question question(const PendingClient& client, const RowTexts& mine, const RowTexts& theirs, int index);
    Question question(const PendingClient& client, const RowTexts& mine, const RowTexts& theirs, const QString& column,
                      const std::optional<QString>& mineValue, const std::optional<QString>& theirsValue);

    // Asks the user about every question not answered yet, all at once.
    void ask(const std::vector<Question>& questions);
    std::optional<Resolution> answer(const QString& key) const;

    // Asks about the clients deleted on the server, all at once.
    void askDeleted(const std::vector<DeletedWhileEdited>& clients);
    // Whether to restore the client (asked now when it was not among those asked).
    bool restore(const DeletedWhileEdited& client);

private:
    CopyDatabase& m_copy;
    const SyncDecisions& m_decisions;
    SyncOutcome& m_outcome;
    std::map<QString, Resolution> m_answers;
    QHash<qint64, bool> m_restore;
};

} // namespace data::offline
