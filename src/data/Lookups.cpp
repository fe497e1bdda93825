/*
 * Reads the country, city and status lists and converts between status or city names and their
 * identifiers. readEntries turns each row into a LookupEntry by reading the name and identifier
 * columns it is given. firstId and GetStatusName throw MissingRowError when no row matches.
 * firstId opens its own ConnectionScope, while the list readers and GetStatusName run on a
 * connection the caller already holds open.
 */
#include "data/Lookups.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Sql.h"

namespace data {
namespace {

std::vector<LookupEntry> readEntries(const QString& sql, const QVariantList& params, const QString& nameColumn,
                                     const QString& idColumn)
{
    RecordSet rs = query(sql, params);
    std::vector<LookupEntry> entries;
    // The row count only sizes the vector ahead of the loop; the loop itself runs until eof.
    entries.reserve(static_cast<std::size_t>(rs.rowCount()));
    for (; !rs.eof(); rs.moveNext())
        entries.push_back({rs.text(nameColumn), static_cast<qint16>(rs.field(idColumn).toInt())});
    return entries;
}

// This opens the shared connection itself, and opening it while it is already open is an error, so
// the caller must hold it closed. When several rows share the name, only the first returned is
// used.
qint16 firstId(const QString& sql, const QString& name, const QString& what)
{
    ConnectionScope connection;
    RecordSet rs = query(sql, {name});
    if (rs.eof())
        throw MissingRowError(QStringLiteral("The %1 \"%2\" was not found in the database.").arg(what, name));
    // The statement selects just the identifier, so it is read by position.
    return static_cast<qint16>(rs.field(0).toInt());
}

} // namespace

std::vector<LookupEntry> readCountries()
{
    return readEntries(QStringLiteral("Select CountryID, CountryName from Country"), {}, QStringLiteral("CountryName"),
                       QStringLiteral("CountryID"));
}

std::vector<LookupEntry> readCities(qint16 countryId)
{
    return readEntries(QStringLiteral("Select CityID, CityName from City where CountryID = ?"), {countryId},
                       QStringLiteral("CityName"), QStringLiteral("CityID"));
}

std::vector<LookupEntry> readStatuses()
{
    return readEntries(QStringLiteral("Select StatusID, Status from Status"), {}, QStringLiteral("Status"),
                       QStringLiteral("StatusID"));
}

qint16 GetStatusId(const QString& statusName)
{
    return firstId(QStringLiteral("Select StatusID from Status where Status = ?"), statusName,
                   QStringLiteral("status"));
}

qint16 GetCityId(const QString& cityName)
{
    return firstId(QStringLiteral("Select CityID from City where CityName = ?"), cityName, QStringLiteral("city"));
}

QString GetStatusName(qint16 statusId)
{
    RecordSet rs = query(QStringLiteral("Select Status from Status where StatusID = ?"), {statusId});
    // An unknown identifier throws instead of returning empty text, so a status removed elsewhere
    // cannot show up as a blank name.
    if (rs.eof())
        throw MissingRowError(QStringLiteral("The status with number %1 was not found in the database.").arg(statusId));
    return rs.text(QStringLiteral("Status"));
}

} // namespace data
