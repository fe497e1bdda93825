/*
 * Reads from the database what a client import is checked against, and writes the new entries an
 * approved plan needs. It builds lookups of statuses, countries and cities keyed by lookupKey, and
 * an index of every stored client's duplicate keys. It adds the plan's new statuses and cities in
 * one call. Each function opens its own ConnectionScope for the length of the call.
 */
#include "core/ImportSources.h"

#include "core/ClientEdit.h"
#include "data/clients/ClientImport.h"
#include "data/engine/Connection.h"
#include "data/lists/Lookups.h"

namespace core {
namespace {

// The default city is looked up by these names through lookupKey, and only within the default
// country.
const QString kDefaultCity = QStringLiteral("Bangalore");
const QString kDefaultCountry = QStringLiteral("India");

} // namespace

ImportLookups loadImportLookups()
{
    data::ConnectionScope connection;
    ImportLookups lookups;
    const auto statuses = data::readStatuses(connection);
    for (const data::LookupEntry& status : statuses)
        lookups.statuses.insert(lookupKey(status.name), status.id);
    const bool hasDefaultStatus = std::any_of(statuses.cbegin(), statuses.cend(),
                                              [](const data::LookupEntry& s) { return s.id == kDefaultStatusId; });
    // kDefaultStatusId is kept when it exists or when there are no statuses at all; otherwise the
    // first status read becomes the default.
    lookups.defaultStatusId = hasDefaultStatus || statuses.empty() ? kDefaultStatusId : statuses.front().id;

    // -1 marks the default country as not yet found.
    qint16 defaultCountry = -1;
    for (const data::LookupEntry& country : data::readCountries(connection)) {
        lookups.countries.insert(lookupKey(country.name), country.id);
        lookups.countryNames.insert(country.id, country.name);
        // When several countries share this key, the last one read becomes the default country.
        if (lookupKey(country.name) == lookupKey(kDefaultCountry))
            defaultCountry = country.id;
    }
    const auto cities = data::readAllCities(connection);
    for (const data::CityRow& city : cities) {
        lookups.cities.insert(lookupKey(city.name), {city.id, city.countryId});
        if (city.countryId == defaultCountry && lookupKey(city.name) == lookupKey(kDefaultCity)) {
            lookups.defaultCityId = city.id;
            lookups.defaultCityName = city.name;
        }
    }
    // When the default city is not found in its country, the first city read is used instead. With
    // no cities at all, defaultCityId stays 0 and the name stays empty.
    if (lookups.defaultCityName.isEmpty() && !cities.empty()) {
        lookups.defaultCityId = cities.front().id;
        lookups.defaultCityName = cities.front().name;
    }
    return lookups;
}

DuplicateIndex loadStoredClients()
{
    data::ConnectionScope connection;
    DuplicateIndex index;
    data::forEachClientKey(connection, [&index](const data::ClientKeyRow& row) {
        index.add(duplicateKeys(row.clientName, row.company, row.email, row.phone), row.clientId);
    });
    return index;
}

void addNewEntries(const ImportPlan& plan)
{
    // Nothing is opened when the plan adds no entries.
    if (plan.newStatuses.isEmpty() && plan.newCities.empty())
        return;
    std::vector<std::pair<QString, qint16>> cities;
    for (const NewCity& city : plan.newCities)
        cities.emplace_back(city.name, city.countryId);
    data::ConnectionScope connection;
    data::addStatusesAndCities(connection, plan.newStatuses, cities);
}

} // namespace core
