#pragma once

#include "data/clients/ClientUpdates.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>
#include <vector>

namespace data {

// What a change of many clients at once sets; every part left out keeps what each
// client has stored.
struct MassChange {
    std::optional<qint16> statusId{};
    std::optional<QDate> followUpOn{};
    std::optional<QTime> followUpTime{}; // only with followUpOn; absent keeps the stored time
    std::optional<qint16> cityId{};
    // Administrators only: a new owner (nobody when ownerId is absent).
    bool changesOwner = false;
    std::optional<qint64> ownerId{};
    QDate lastModifiedOn{};
};

// One client as it stands once the change is made, for its log block.
struct ClientAfterChange {
    qint64 clientId = 0;
    QString statusText;
    std::optional<QDate> followUpOn;
    std::optional<QTime> followUpTime;
    QString storedLog;
};
// The whole log to store for a changed client.
using MassLogComposer = std::function<QString(const ClientAfterChange& client)>;

// Called after each client with how many are done; false stops the change, which is
// then undone whole.
using MassProgress = std::function<bool(qsizetype done)>;

struct MassChanged {
    qint64 clientId = 0;
    qint64 version = 0; // the row's version after the change
    QString log;
};

struct MassChangeOutcome {
    std::vector<MassChanged> changed;
    // Left alone: changed by someone else after they were shown (with the stored
    // change, whose version overwrites them deliberately), or gone meanwhile.
    std::vector<std::pair<qint64, RowChange>> changedMeanwhile;
    std::vector<qint64> gone;
    // Cancel was pressed: nothing at all was changed.
    bool cancelled = false;
};

// Changes the clients in one transaction, each through the row-version check: a
// client changed since it was shown, or deleted meanwhile, is listed and left as it
// is while the others are changed. Each changed client gets the log composeLog
// makes for it, as a single change of it would. A status or city removed meanwhile
// and an owner change by anyone but an administrator are refused before anything is
// written. Opens the shared connection itself.
MassChangeOutcome changeClients(const std::vector<ShownClient>& clients, const MassChange& change,
                                const MassLogComposer& composeLog, const MassProgress& progress = {});

} // namespace data
