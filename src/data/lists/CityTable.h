#pragma once

#include <QString>
#include <QStringList>

namespace data {

class ConnectionScope;

// The stored names of one country's cities, in the database's order. Rows whose name is
// null are left out: they can never clash with a new name.
QStringList readCityNames(const ConnectionScope& open, qint16 countryId);

// Adds a city to a country and returns the identifier the database gave it.
qint64 addCity(const ConnectionScope& open, qint16 countryId, const QString& cityName);

} // namespace data
