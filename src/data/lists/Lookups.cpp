/*
 * Reads the country, city and status lists as name-and-identifier pairs. All three go through one
 * helper that runs the query and walks its record set.
 */
#include "data/lists/Lookups.h"

#include "data/engine/Connection.h"
#include "data/engine/Sql.h"

namespace data {
namespace {

// The name and the identifier are read by column name rather than position, so the select may list
// them in any order. The identifier is narrowed to qint16 to fit LookupEntry.
std::vector<LookupEntry> readEntries(const QString& sql, const QVariantList& params, const QString& nameColumn,
                                     const QString& idColumn)
{
    RecordSet rs = query(sql, params);
    std::vector<LookupEntry> entries;
    // rowCount only sizes the reservation; the loop itself ends when the record set reaches eof.
    entries.reserve(static_cast<std::size_t>(rs.rowCount()));
    // Each row becomes one entry, so duplicates in the table stay duplicates in the list.
    for (; !rs.eof(); rs.moveNext())
        entries.push_back({rs.text(nameColumn), static_cast<qint16>(rs.field(idColumn).toInt())});
    return entries;
}

} // namespace

std::vector<LookupEntry> readCountries(const ConnectionScope&)
{
    return readEntries(QStringLiteral("Select CountryID, CountryName from Country"), {}, QStringLiteral("CountryName"),
                       QStringLiteral("CountryID"));
}

std::vector<LookupEntry> readCities(const ConnectionScope&, qint16 countryId)
{
    // Only the cities whose CountryID equals the bound countryId are read.
    return readEntries(QStringLiteral("Select CityID, CityName from City where CountryID = ?"), {countryId},
                       QStringLiteral("CityName"), QStringLiteral("CityID"));
}

std::vector<LookupEntry> readStatuses(const ConnectionScope&)
{
    return readEntries(QStringLiteral("Select StatusID, Status from Status"), {}, QStringLiteral("Status"),
                       QStringLiteral("StatusID"));
}

} // namespace data
