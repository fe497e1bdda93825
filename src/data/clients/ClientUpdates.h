#pragma once

#include "data/engine/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>
#include <vector>

namespace data {

// Turns the log as stored at the moment of writing into the log to store.
using LogComposer = std::function<QString(const QString& storedLog)>;

// The last change of a client row as stored: how many changes the row has had, and
// who made the last one and when.
struct RowChange {
    qint64 version = 0;
    QString changedBy;   // empty when not known (a row not changed since tracking began)
    QDateTime changedAt; // UTC; invalid when not known
};

// A save or delete of a client that someone else (another user, or this user in
// another window) changed after the screen read it. Nothing was written; stored()
// tells who changed it and when, and its version to overwrite deliberately.
class ClientChangedError : public DbError {
public:
    ClientChangedError(qint64 clientId, RowChange stored);
    qint64 clientId() const { return m_clientId; }
    const RowChange& stored() const { return m_stored; }

private:
    qint64 m_clientId;
    RowChange m_stored;
};

// What a write left stored: the log, and the row's version before and after it.
struct ClientWrite {
    QString log;
    qint64 versionBefore = 0;
    qint64 version = 0;
};

// The client's details as the details panel saves them. Every text is stored as
// given, the empty text included; the follow-up is left as stored when absent.
struct ClientDetailsUpdate {
    qint64 clientId = 0;
    // The row's version when the screen read it: the save is refused with
    // ClientChangedError when the stored row has changed since.
    qint64 shownVersion = 0;
    QString clientName;
    qint16 statusId = 1;
    qint16 cityId = 20;
    QString email;
    QString phone;
    QString company;
    QString companyType;
    QString companySize;
    QString designation;
    QString companyDescription;
    std::optional<QDate> followUpOn;
    std::optional<QTime> followUpTime;
    QDate lastModifiedOn;
};

// One recorded contact: the new status and follow-up and the date of the change.
struct InteractionUpdate {
    qint64 clientId = 0;
    qint16 statusId = 1;
    std::optional<QDate> followUpOn;
    std::optional<QTime> followUpTime; // left as stored when absent
    QDate lastModifiedOn;
};

// Each of these opens the shared connection itself (the caller has it closed), does
// all its writes in one transaction and closes it again. A client that no longer
// exists throws MissingRowError and nothing is written. Every write counts as a
// change of the row, made by the user logged in, now.

// Saves the details unless the row changed since shownVersion; composeLog, when
// given, rewrites the log inside the same transaction. With base (the details as the
// screen showed them), only the fields that differ from it are written, so that a
// save over someone else's change keeps what that change did to the other fields.
ClientWrite updateClientDetails(const ClientDetailsUpdate& update, const LogComposer& composeLog = {},
                                const std::optional<ClientDetailsUpdate>& base = std::nullopt);

// Saves a recorded contact and puts its block on the log as stored at that moment,
// so that a block written meanwhile by another instance or user is kept.
ClientWrite addInteraction(const InteractionUpdate& update, const LogComposer& composeLog);

// Removes the one client row unless it changed since shownVersion, keeping it with
// its log aside among the deleted clients (see DeletedClients.h), whose oldest ones
// past the team's period are purged in the same transaction.
void deleteClient(qint64 clientId, qint64 shownVersion);

// The row's last change as stored now; nothing when the client is gone. Needs the
// shared connection open.
std::optional<RowChange> readRowChange(qint64 clientId);

QString readCompanyDescription(qint64 clientId);

// A client as a screen showed it: which one, and its version then.
struct ShownClient {
    qint64 clientId = 0;
    qint64 shownVersion = 0;
};

// Gives the clients another owner (nobody when absent), all in one transaction:
// when any of them changed since it was shown (ClientChangedError) or is gone
// (MissingRowError), none is changed. Administrators only: anyone else is refused
// with the program's message, and a server refuses them too, whatever program they
// use. Returns each client's version after the change, in order.
std::vector<qint64> reassignClients(const std::vector<ShownClient>& clients, const std::optional<qint64>& ownerId);
// The time of a change as stored in ChangedAt: UTC, to the second, with its zone, so
// that desks in other zones read it right.
QString stampNow();

// Why a write that names its client and version changed nothing: throws
// MissingRowError when the client is gone, else ClientChangedError.
[[noreturn]] void refuseUnchanged(qint64 clientId);

} // namespace data
