#include "data/ClientResults.h"

#include "data/Connection.h"
#include "data/Sql.h"
#include "data/Values.h"

namespace data {
namespace {

const QString kSelect = QStringLiteral(
    "SELECT Clientdetails.Slno, ClientDetails.ClientID, ClientDetails.ClientName, ClientDetails.Company, "
    "Status.Status, ClientDetails.FollowUpOn, ClientDetails.DemoScheduledon, ClientDetails.DemoGivenOn, "
    "ClientDetails.LastModifiedOn, ClientDetails.Designation, ClientDetails.Email, ClientDetails.Phone, "
    "City.CityName, Country.CountryName, ClientDetails.ProposalSentOn, ClientDetails.CompanyType, "
    "ClientDetails.CompanySize, Clientdetails.FollowUpTime "
    "FROM (ClientDetails INNER JOIN Status ON ClientDetails.StatusID = Status.StatusID) "
    "INNER JOIN (City INNER JOIN Country ON City.CountryID = Country.CountryID) "
    "ON ClientDetails.City = City.CityID");

QString textAt(const RowReader& row, int index)
{
    return row.isNull(index) ? QString() : row.value(index).toString();
}

} // namespace

QString clientResultsStatement(const SearchFilter& filter)
{
    if (filter.isEmpty())
        return kSelect;
    QString condition = filter.condition;
    // The filter holds only fixed pieces and "?" marks, so the engine's own
    // case-insensitive match can stand in for "like" safely.
    const QString like = currentDialect().likeOperator();
    if (like != QLatin1String("like"))
        condition.replace(QStringLiteral(" like ?"), u' ' + like + QStringLiteral(" ?"));
    return kSelect + QStringLiteral(" Where ") + condition;
}

void readClientResults(const SearchFilter& filter, const std::function<void(const ClientResultRow&)>& visit)
{
    ClientResultRow r;
    forEachRow(clientResultsStatement(filter), filter.values, [&](const RowReader& row) {
        r.clientId = row.value(1).toLongLong();
        r.clientName = textAt(row, 2);
        r.company = textAt(row, 3);
        r.status = textAt(row, 4);
        r.followUpOn = toDate(row.value(5));
        r.demoScheduledOn = toDate(row.value(6));
        r.demoGivenOn = toDate(row.value(7));
        r.lastModifiedOn = toDate(row.value(8));
        r.designation = textAt(row, 9);
        r.email = textAt(row, 10);
        r.phone = textAt(row, 11);
        r.cityName = textAt(row, 12);
        r.countryName = textAt(row, 13);
        r.proposalSentOn = toDate(row.value(14));
        r.companyType = textAt(row, 15);
        r.companySize = textAt(row, 16);
        r.followUpTime = toTime(row.value(17));
        visit(r);
    });
}

std::optional<ClientNotes> readClientNotes(const QString& clientId)
{
    bool ok = false;
    const qint64 id = clientId.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    RecordSet rs =
        query(QStringLiteral("Select Comments, CompanyDescription from ClientDetails where ClientID = ?"), {id});
    if (rs.eof())
        return std::nullopt;
    return ClientNotes{rs.text(QStringLiteral("Comments")), rs.text(QStringLiteral("CompanyDescription"))};
}

} // namespace data
