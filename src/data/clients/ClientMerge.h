#pragma once

#include "data/clients/ClientUpdates.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace data {

class ConnectionScope;

// Two records of the same lead made one: the kept client takes the fields picked
// from the other, both logs, and a block that records the merge; the other is
// deleted as a delete would (kept aside, restorable by an administrator).

// The ClientDetails columns a merge lets the user pick from either client, in the
// order the merge view shows them. OwnerID is an administrator's to pick.
const QStringList& mergeableColumns();

// A client as the merge view shows it: its version and each mergeable column as
// text (status, city and owner by name, dates and times ISO, the empty text for none).
struct MergeSide {
    qint64 clientId = 0;
    qint64 version = 0;
    QHash<QString, QString> fields;
};

// MissingRowError when the client is gone or not to be seen by this account.
MergeSide readMergeSide(const ConnectionScope& open, qint64 clientId);

struct MergeRequest {
    ShownClient kept;
    ShownClient other;
    // Columns (of mergeableColumns()) that take the other client's value.
    QStringList columnsFromOther;
    QDate lastModifiedOn;
};

// The kept client's log as stored then, the other's, and the log to store.
using MergeLogComposer = std::function<QString(const QString& keptLog, const QString& otherLog)>;

// Merges in one transaction. Refused before anything is written when both are the
// same client; when either changed since it was shown (ClientChangedError: on a
// server this is also what a desk still saving one of them meets) or is gone
// (MissingRowError); and when anyone but an administrator picks the other's owner.
ClientWrite mergeClients(const MergeRequest& request, const MergeLogComposer& composeLog);

} // namespace data
