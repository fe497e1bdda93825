#pragma once

#include "data/engine/DbError.h"
#include "data/schema/RowSecurity.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace data {

class ConnectionScope;

// A deleted client is kept aside with its log (and its history stays where it is)
// until an administrator restores it, with the number it had, or the team's period
// passes and it is purged.

// The setting (TeamSettings) that holds the period, in days, and its default.
QString purgePeriodSetting();
constexpr int kDefaultPurgeDays = schema::kDefaultPurgeDays;
int readPurgePeriodDays(const ConnectionScope& open);
void writePurgePeriodDays(const ConnectionScope& open, int days);

struct DeletedClient {
    qint64 clientId = 0;
    QString clientName;
    QString company;
    QString deletedBy;
    QDateTime deletedAt; // UTC; invalid when not known
};

// A restore that finds the client no longer among the deleted ones: someone else
// restored it (or it was purged) first. Nothing was written.
class AlreadyRestoredError : public DbError {
public:
    explicit AlreadyRestoredError(qint64 clientId);
};

// Copies the client row aside, stamped with who deletes it and when, unless it
// changed since shownVersion (ClientChangedError) or is gone (MissingRowError). Part
// of the caller's transaction, which then deletes the row.
void keepDeletedClientAside(const ConnectionScope& open, qint64 clientId, qint64 shownVersion);

// The deleted clients, the most recently deleted first.
std::vector<DeletedClient> readDeletedClients(const ConnectionScope& open);

// Brings the client back with its number, log and history, in one transaction.
void restoreDeletedClient(const ConnectionScope& open, qint64 clientId);

// Forgets, with their history, the clients deleted longer ago than the team's period
// before now; returns how many. Part of the caller's transaction when one is open.
int purgeDeletedClients(const ConnectionScope& open, const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace data
