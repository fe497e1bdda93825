#pragma once

#include "data/clients/ClientUpdates.h"
#include "data/engine/DbError.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace data {

class ConnectionScope;

// One recorded change of one field of a client (see schema/HistoryTriggers.h).
struct HistoryEntry {
    qint64 historyId = 0;
    qint64 clientId = 0;
    QString column;                  // the ClientDetails column
    std::optional<QString> oldValue; // as text; nothing when the field had no value
    std::optional<QString> newValue;
    QString changedBy;
    QDateTime changedAt; // UTC; invalid when not known
};

// The client's recorded changes, newest first (deleted clients keep theirs).
std::vector<HistoryEntry> readClientHistory(const ConnectionScope& open, qint64 clientId);

// A value that names a status, a city or an account removed since it was recorded.
// Nothing was written.
class RemovedValueError : public DbError {
public:
    using DbError::DbError;
};

// Puts the value the field had before the recorded change back, as a change of its
// own (itself recorded), unless the client changed since shownVersion
// (ClientChangedError) or is gone (MissingRowError). One transaction, its own
// connection scope.
ClientWrite restoreHistoryValue(qint64 historyId, qint64 shownVersion);

} // namespace data
