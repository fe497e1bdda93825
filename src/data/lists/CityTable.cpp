/*
 * Reads the city names of one country, leaving out null names, and adds a city as a new row
 * carrying the name as text and the country's identifier.
 */
#include "data/lists/CityTable.h"

#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/TableRows.h"

namespace data {

QStringList readCityNames(const ConnectionScope&, qint16 countryId)
{
    QStringList names;
    // The country identifier is a bound parameter, so only that country's cities come back.
    forEachRow(QStringLiteral("select CityName from City where CountryID = ?"), {countryId},
               [&names](const RowReader& row) {
                   if (!row.isNull(0))
                       names << row.value(0).toString();
               });
    return names;
}

qint64 addCity(const ConnectionScope&, qint16 countryId, const QString& cityName)
{
    // The values list follows the column list's order: name first, then country.
    return insertRow(QStringLiteral("City"), {QStringLiteral("CityName"), QStringLiteral("CountryID")},
                     {sqlText(cityName), countryId});
}

} // namespace data
