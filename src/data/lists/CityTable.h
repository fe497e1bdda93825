#pragma once

#include <QString>
#include <QStringList>

namespace data {

// The stored names of one country's cities, in the database's order. Rows whose
// name is null are left out: they can never clash with a new name. Needs the
// shared connection open.
QStringList readCityNames(qint16 countryId);

// Adds a city to a country and returns the identifier the database gave it. Needs
// the shared connection open.
qint64 addCity(qint16 countryId, const QString& cityName);

} // namespace data
