#pragma once

#include "data/SearchFilter.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

namespace data {

// One client as the results query returns it (joined with its status, city and
// country). Null texts arrive as empty texts, null dates and times as no value.
struct ClientResultRow {
    qint64 clientId = 0;
    QString clientName;
    QString company;
    QString status;
    std::optional<QDate> followUpOn;
    std::optional<QDate> demoScheduledOn;
    std::optional<QDate> demoGivenOn;
    std::optional<QDate> lastModifiedOn;
    QString designation;
    QString email;
    QString phone;
    QString cityName;
    QString countryName;
    std::optional<QDate> proposalSentOn;
    QString companyType;
    QString companySize;
    std::optional<QTime> followUpTime;
};

// The statement the results screen runs for a filter (for tests and the benchmark).
QString clientResultsStatement(const SearchFilter& filter);

// Streams the clients that match the filter, in the database's order, one row at a
// time; the row is valid only during the call. Clients without a matching status,
// city or country never appear. Needs the shared connection open.
void readClientResults(const SearchFilter& filter, const std::function<void(const ClientResultRow&)>& visit);

// The long texts of one client; a null column gives the empty text.
struct ClientNotes {
    QString comments;
    QString companyDescription;
};

// No value when no client has that identifier (it was deleted meanwhile, or the
// text is not an identifier). Needs the shared connection open.
std::optional<ClientNotes> readClientNotes(const QString& clientId);

} // namespace data
