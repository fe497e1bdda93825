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

// Name to identifier. These open and close the shared connection themselves, so the
// caller must have it closed. A name with no row throws MissingRowError.
qint16 GetStatusId(const QString& statusName);
qint16 GetCityId(const QString& cityName);

// Identifier to name; the shared connection must be open. An unknown identifier
// throws MissingRowError.
QString GetStatusName(qint16 statusId);

} // namespace data
