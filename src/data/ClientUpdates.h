#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

namespace data {

// Turns the log as stored at the moment of writing into the log to store.
using LogComposer = std::function<QString(const QString& storedLog)>;

// The client's details as the details panel saves them. Every text is stored as
// given, the empty text included; the follow-up is left as stored when absent.
struct ClientDetailsUpdate {
    qint64 clientId = 0;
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
// exists throws MissingRowError and nothing is written.

// Saves the details; composeLog, when given, rewrites the log inside the same
// transaction. Returns the log as stored afterwards.
QString updateClientDetails(const ClientDetailsUpdate& update, const LogComposer& composeLog = {});

// Saves a recorded contact and puts its block on the log as stored at that moment,
// so that a block written meanwhile by another instance is kept. Returns the new log.
QString addInteraction(const InteractionUpdate& update, const LogComposer& composeLog);

// Removes the one client row.
void deleteClient(qint64 clientId);

QString readCompanyDescription(qint64 clientId);

} // namespace data
