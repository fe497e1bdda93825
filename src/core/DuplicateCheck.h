#pragma once

#include "core/DuplicateRules.h"
#include "core/NewClientEntries.h"

#include <optional>

namespace core {

// A stored client that a new one likely repeats, and the rule they share.
struct StoredDuplicate {
    qint64 clientId = 0;
    QString clientName;
    QString company;
    DuplicateRule rule = DuplicateRule::Email;
};

// The first stored client (lowest ID) that the typed entries likely repeat. Opens
// and closes the shared connection itself, so it must be closed on entry.
std::optional<StoredDuplicate> findStoredDuplicate(const NewClientEntries& entries);

// The question the add-client screen asks before saving a likely duplicate.
QString duplicateQuestion(const StoredDuplicate& duplicate);

} // namespace core
