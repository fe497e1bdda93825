#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace data {

// The columns of a new ClientDetails row. The database numbers ClientID; the date of
// last change and the demo and proposal dates stay empty for a new client.
struct NewClient {
    QString clientName;
    qint16 statusId = 1;
    QString comments;
    std::optional<QDate> followUpOn;
    std::optional<QTime> followUpTime;
    QString designation;
    QString email;
    QString phone;
    qint16 cityId = 0;
    QString company;
    QString companyType;
    QString companySize;
    QString companyDescription;
};

// Stores the row in one transaction (all of it or nothing) and returns its ClientID.
// Opens and closes the shared connection itself, so it must be closed on entry.
qint64 addClient(const NewClient& client);

} // namespace data
