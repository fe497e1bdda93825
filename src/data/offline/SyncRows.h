#pragma once

#include "data/offline/ClientRows.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>
#include <vector>

namespace data::offline {

class CopyDatabase;

// The steps of a synchronisation on each side, one client at a time.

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

// The clients changed here, in the order of their first change.
std::vector<PendingClient> readPending(CopyDatabase& copy);

// A client's row in one of the copy's tables (ClientDetails, SyncBase); nothing when
// it has none.
std::optional<RowTexts> copyRow(CopyDatabase& copy, const QString& table, qint64 clientId);
// The server's row of the client as it stands, locked for this transaction's write when
// asked; nothing when the person cannot see it (deleted, or out of their sight).
std::optional<RowTexts> serverRow(qint64 clientId, bool lock);
// The server's rows of the clients, by number, read at once; locked for this
// transaction's writes, in the order of their numbers, when asked.
QHash<qint64, RowTexts> serverRows(const QList<qint64>& ids, bool lock = false);
QString field(const RowTexts& row, const char* column);

// The server's row into the copy, in place of the copy's.
void storeServerRow(CopyDatabase& copy, const RowTexts& row);
// The copy forgets the client's changes it sent (and the base they were made on).
void forgetChanges(CopyDatabase& copy, const PendingClient& client);
// Removes the copy's row of the client and gives its history, its kept deleted row and
// its changes still to send the other number (the server's, for a client added here).
void moveClientInCopy(CopyDatabase& copy, qint64 from, qint64 to);
// After the server kept the client's changes: the copy forgets them and takes the
// server's row (under the server's number, for a client added here), in one
// transaction of the copy.
void settle(CopyDatabase& copy, const PendingClient& client, const std::optional<RowTexts>& server);
// The same, inside the caller's transaction of the copy (settling a group at once).
void settleInTransaction(CopyDatabase& copy, const PendingClient& client, const std::optional<RowTexts>& server);

// Records on the server, in the caller's transaction, that the client's changes were
// applied, so that a synchronisation run again does not apply them twice.
void recordApplied(const PendingClient& client, qint64 serverId);
// The same for clients changed here, each under its own number, in as few statements
// as the server takes comfortably.
void recordApplied(const std::vector<PendingClient>& clients);
// The changes of this copy the server already kept (a synchronisation cut off after the
// server's commit), by change number, with the server's number of their client.
QHash<QString, qint64> appliedChanges(const std::vector<PendingClient>& clients);

} // namespace data::offline
