/*
 * Reads the data behind a follow-up calendar. The events reuse the results list's joins and search
 * condition, and rows are streamed into FollowUpEvent values. The filter helper covers every
 * follow-up from a given day onward. A fingerprint built from one aggregate statement tells when a
 * calendar needs rewriting.
 */
#include "data/followups/CalendarFollowUps.h"

#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"

namespace data {

std::vector<FollowUpEvent> readFollowUpEvents(const ConnectionScope&, const SearchFilter& filter)
{
    // The same joins as the results list, so that its clients and these agree.
    const BoundSql condition = searchCondition(filter, currentDialect());
    QString sql = QStringLiteral(
        "select ClientDetails.ClientID, ClientDetails.ClientName, ClientDetails.Company, ClientDetails.FollowUpOn, "
        "ClientDetails.FollowUpTime, ClientDetails.Comments, ClientDetails.RowVersion "
        "FROM (ClientDetails INNER JOIN Status ON ClientDetails.StatusID = Status.StatusID) "
        "INNER JOIN (City INNER JOIN Country ON City.CountryID = Country.CountryID) "
        "ON ClientDetails.City = City.CityID where ClientDetails.FollowUpOn is not null");
    // An empty condition adds nothing. Otherwise it is wrapped in parentheses, so an "or" inside
    // it cannot escape the "is not null" test.
    if (!condition.text.isEmpty())
        sql += QStringLiteral(" and (") + condition.text + u')';
    sql += QStringLiteral(" order by ClientDetails.FollowUpOn, ClientDetails.FollowUpTime, ClientDetails.ClientID");
    std::vector<FollowUpEvent> events;
    // Columns are read by position, 0 to 6 in the order of the select list; a null name, company
    // or log becomes an empty text.
    forEachRow(sql, condition.values, [&](const RowReader& row) {
        const std::optional<QDate> day = toDate(row.value(3));
        // A FollowUpOn value that does not read as a date is skipped rather than failing the whole
        // walk.
        if (!day)
            return;
        events.push_back({row.value(0).toLongLong(), row.isNull(1) ? QString() : row.value(1).toString(),
                          row.isNull(2) ? QString() : row.value(2).toString(), *day, toTime(row.value(4)),
                          row.isNull(5) ? QString() : row.value(5).toString(), row.value(6).toLongLong()});
    });
    return events;
}

SearchFilter followUpsFromFilter(const QDate& first)
{
    return SearchFilter{{{SearchField::FollowUpOn, SearchMatch::Between, {first, QDate(9999, 12, 12)}}}};
}

QString followUpsFingerprint(const ConnectionScope&)
{
    // Every change of a client counts in its RowVersion; a removed client lowers the
    // count and the sum.
    const RecordSet rs = query(QStringLiteral("select count(*), sum(RowVersion), max(ClientID) from ClientDetails"));
    // For example, three clients with RowVersions 2, 5 and 1 and highest ClientID 40 give
    // "3/8/40". An empty table's null sum and max read as 0, giving "0/0/0".
    return QStringLiteral("%1/%2/%3")
        .arg(rs.field(0).toLongLong())
        .arg(rs.field(1).toLongLong())
        .arg(rs.field(2).toLongLong());
}

} // namespace data
