#pragma once

#include <QString>
#include <vector>

namespace data {

// One entry of a country, city or status list: the name shown and the row's identifier.
struct LookupEntry {
    QString name;
    qint16 id = 0;
};

// Rows in the database's own order; the shared connection must be open.
std::vector<LookupEntry> readCountries();
std::vector<LookupEntry> readCities(qint16 countryId);
std::vector<LookupEntry> readStatuses();

} // namespace data
