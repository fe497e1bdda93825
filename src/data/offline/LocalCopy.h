#pragma once

#include "data/engine/ServerLogin.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace data::offline {

// A desk on a team server keeps a copy of what its person may see in a SQLite file of
// their own: the same tables as a database file (so every screen works on it
// unchanged while the server cannot be reached), the changes made there since the
// last synchronisation, and where the last pull from the server stopped. Clients the
// desk adds while offline get provisional numbers from kFirstProvisionalClientId up,
// until the server gives them their own.

constexpr qint64 kFirstProvisionalClientId = Q_INT64_C(1) << 50;
inline bool isProvisionalClientId(qint64 clientId)
{
    return clientId >= kFirstProvisionalClientId;
}

// Where the person's copy of the data source's server database lives in the user's
// data folder: one file per server, database and person.
QString localCopyPath(const ServerLogin& login, const QString& person);

// Told how far long work got; returns false once the user cancelled, and the work then
// stops at its next safe point, keeping nothing half done.
using SyncProgress = std::function<bool(qint64 done, qint64 total)>;

struct PullOutcome {
    qint64 clientsChanged = 0; // added or changed clients taken from the server
    qint64 clientsRemoved = 0; // deleted on the server, or no longer visible to the person
    bool cancelled = false;
};

// Makes the copy (when the file does not exist yet or was reset) or brings it up to
// date with what changed on the server since the last pull, in pages, each page in
// one transaction of the copy. Runs on the calling thread's shared connection, which
// must be open on the server as the person; the copy is opened on a connection of its
// own. The first fill of a large team's data is long work: call it through LongWork.
PullOutcome pullFromServer(const QString& copyPath, const SyncProgress& progress);

// Whether the copy exists and a pull has completed into it at least once.
bool hasLocalCopy(const QString& copyPath);
// When the last pull completed (UTC); invalid when none has.
QDateTime lastPullAt(const QString& copyPath);

// Removes the copy and everything it kept, changes not yet sent included (the caller
// asks the user first when pendingChangeCount() is not 0).
void resetLocalCopy(const QString& copyPath);

// Clients changed, added or deleted in the copy and not yet sent to the server.
qint64 pendingChangeCount(const QString& copyPath);

// The person's last successful login on the server, so that they can log in while it
// cannot be reached: kept only as a salted slow hash, with the account's type.
void rememberServerLogin(const QString& copyPath, const QString& user, const QString& password,
                         const QString& userType);
// The account's type ("Administrator" / "Normal User") when the name and password are
// those of the last successful server login kept in the copy; nothing otherwise.
std::optional<QString> checkOfflineLogin(const QString& copyPath, const QString& user, const QString& password);

} // namespace data::offline
