#include "data/followups/FollowUpRows.h"

#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"

namespace data {
std::vector<FollowUpRow> readFollowUpRows(const ConnectionScope&, const QDate& day)
{
    // The status comes with a left join, so a client whose status row is missing is
    // listed with an empty status instead of hiding the whole list behind an error.
    BoundSql condition = searchCondition(followUpFilter(day), currentDialect());
    limitToVisibleClients(condition.text, condition.values);
    RecordSet rs = query(QStringLiteral("select ClientDetails.ClientName, ClientDetails.FollowUpTime, Status.Status, "
                                        "ClientDetails.Company, ClientDetails.Phone from ClientDetails left join "
                                        "Status on ClientDetails.StatusID = Status.StatusID where ") +
                             condition.text + QStringLiteral(" order by ClientDetails.ClientID"),
                         condition.values);
    std::vector<FollowUpRow> rows;
    rows.reserve(static_cast<std::size_t>(rs.rowCount()));
    for (; !rs.eof(); rs.moveNext()) {
        rows.push_back({toTime(rs.field(QStringLiteral("FollowUpTime"))), rs.text(QStringLiteral("ClientName")),
                        rs.text(QStringLiteral("Company")), rs.text(QStringLiteral("Status")),
                        rs.text(QStringLiteral("Phone"))});
    }
    return rows;
}

SearchFilter followUpFilter(const QDate& day)
{
    return SearchFilter{{{SearchField::FollowUpOn, SearchMatch::Equals, {day}}}};
}

} // namespace data
