#pragma once

#include "data/SearchFilter.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

namespace data {

// The values of one results row, in this order.
namespace ResultField {
enum : int {
    ClientId,
    ClientName,
    Company,
    Status,
    FollowUpOn,
    DemoScheduledOn,
    DemoGivenOn,
    LastModifiedOn,
    Designation,
    Email,
    Phone,
    CityName,
    CountryName,
    ProposalSentOn,
    CompanyType,
    CompanySize,
    FollowUpTime,
    Count
};
}

// One client as the results query returns it, joined with its status, city and
// country: every value as UTF-8 text, a null value as a null view. Dates and times
// come as stored (ISO text) or, from a driver with date types of its own, as ISO
// text too. Valid only during the visit.
struct ClientResultTexts {
    const QByteArrayView* values = nullptr;
    QByteArrayView operator[](int field) const { return values[field]; }
};

// The statement the results screen runs for a filter, with its bound values, in the
// words of the engine the shared connection last opened (for tests and the benchmark).
BoundSql clientResultsStatement(const SearchFilter& filter);

// Streams the clients that match the filter, in the database's order. Clients
// without a matching status, city or country never appear. Needs the shared
// connection open.
void readClientResults(const SearchFilter& filter, const std::function<void(const ClientResultTexts&)>& visit);

// The long texts of one client; a null column gives the empty text.
struct ClientNotes {
    QString comments;
    QString companyDescription;
};

// No value when no client has that identifier (it was deleted meanwhile, or the
// text is not an identifier). Needs the shared connection open.
std::optional<ClientNotes> readClientNotes(const QString& clientId);

} // namespace data
