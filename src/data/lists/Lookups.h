#pragma once

#include <QString>
#include <vector>

namespace data {

class ConnectionScope;

// One entry of a country, city or status list: the name shown and the row's identifier.
struct LookupEntry {
    QString name;
    qint16 id = 0;
};

// Rows in the database's own order.
std::vector<LookupEntry> readCountries(const ConnectionScope& open);
std::vector<LookupEntry> readCities(const ConnectionScope& open, qint16 countryId);
std::vector<LookupEntry> readStatuses(const ConnectionScope& open);

} // namespace data
