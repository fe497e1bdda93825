#pragma once

#include "core/InteractionLog.h"
#include "data/clients/NewClient.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace core {

// What the add-client screen holds when Save is pressed. A list without a choice,
// or a picker left without a value, gives no value here.
struct NewClientEntries {
    QString clientName;
    QString phone;
    QString designation;
    QString email;
    QString company;
    QString companyType;
    QString companySize;
    QString companyDescription;
    QString comments;
    std::optional<qint16> statusId;
    std::optional<qint16> cityId;
    std::optional<QDate> followUpDate;
    std::optional<QTime> followUpTime;
};

// The control a refused save sends the user back to.
enum class NewClientField { ClientName, Company, City };

struct NewClientRefusal {
    QString message;
    NewClientField field;
};

// The checks Save makes, in order; only the first failing one is reported.
std::optional<NewClientRefusal> checkNewClient(const NewClientEntries& entries);

// The logged-in user and the moment of writing, as the log shows them.
LogStamp stampAt(const QString& user, const QDateTime& moment);

// The row Save stores: the client-added block around the typed comment, status 1
// when none was chosen, "0" and "No Description Added" for an empty size and
// description. Needs entries that passed checkNewClient.
data::NewClient buildNewClient(const NewClientEntries& entries, const LogStamp& stamp);

} // namespace core
