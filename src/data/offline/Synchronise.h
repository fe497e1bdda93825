#pragma once

#include "data/offline/LocalCopy.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace data::offline {

// One field of one client that was changed both in the copy (while offline) and on the
// server since the copy last saw it, to different values.
struct FieldConflict {
    qint64 clientId = 0;
    QString clientName;
    QString column;  // the column's name in the tables
    QString caption; // how the field is named to the user, e.g. "Status"
    QString mine;    // the values as the user reads them (a status's name, not its number)
    QString theirs;
    QString mineBy;
    QDateTime mineAt; // UTC
    QString theirsBy;
    QDateTime theirsAt; // UTC
};
enum class Resolution { KeepMine, KeepTheirs };

// The column of a conflict that is no field: the client was deleted here while it was
// changed on the server. KeepMine deletes it there too; KeepTheirs brings it back here
// as the server has it.
QString deletedColumn();

// A client deleted on the server (by theirsBy, at theirsAt) that was changed in the copy.
struct DeletedWhileEdited {
    qint64 clientId = 0;
    QString clientName;
    QString deletedBy;
    QDateTime deletedAt; // UTC
};

// What the user decides during a synchronisation. Both are called on the thread that
// runs it (the window's answers are brought over by the caller); each gets all cases
// found at once and answers each of them, in the same order.
struct SyncDecisions {
    std::function<std::vector<Resolution>(const std::vector<FieldConflict>&)> resolveConflicts;
    // true: restore the client with the edits; false: drop the edits.
    std::function<std::vector<bool>(const std::vector<DeletedWhileEdited>&)> restoreDeleted;
};

struct SyncOutcome {
    qint64 changesSent = 0;  // clients whose offline changes reached the server
    qint64 clientsAdded = 0; // provisional clients that got their own number
    qint64 conflictsResolved = 0;
    PullOutcome pulled; // what the pull that follows the sending brought
    bool cancelled = false;
};

// Sends every change kept in the copy to the server, each guarded by the row version it
// was made on and recorded there by its change number, so a synchronisation cut off at
// any moment and run again applies nothing twice; interaction blocks written offline are
// added before the server's, fields changed on one side take that side's value, and
// fields changed on both are decided by the user. Then pulls. Runs on the calling
// thread's shared connection, open on the server as the person.
SyncOutcome synchronise(const QString& copyPath, const SyncDecisions& decisions, const SyncProgress& progress);

} // namespace data::offline
