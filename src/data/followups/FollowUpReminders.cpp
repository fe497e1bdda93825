/*
 * Answers the reminder questions: when the next timed follow-up falls, and which ones have come
 * due today. Both statements pass through limitToVisibleClients, which adds to the text and the
 * bound values. The ordering and limit are appended only after that.
 */
#include "data/followups/FollowUpReminders.h"

#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"

namespace data {

std::optional<QDateTime> nextFollowUpAfter(const ConnectionScope&, const QDateTime& moment)
{
    // The date range comes first so the follow-up date's index narrows the rows; only
    // the first one in date and time order is read.
    const QVariant day = sqlDate(moment.date());
    QString sql = QStringLiteral("select FollowUpOn, FollowUpTime from ClientDetails where FollowUpOn >= ? "
                                 "and FollowUpTime is not null and (FollowUpOn > ? or FollowUpTime > ?)");
    QVariantList values{day, day, sqlTime(moment.time())};
    limitToVisibleClients(sql, values);
    // Only one row is read; the index on the follow-up date narrows the rows before ordering.
    RecordSet rs = query(sql + QStringLiteral(" order by FollowUpOn, FollowUpTime limit 1"), values);
    if (rs.eof())
        return std::nullopt;
    const std::optional<QDate> date = toDate(rs.field(QStringLiteral("FollowUpOn")));
    const std::optional<QTime> time = toTime(rs.field(QStringLiteral("FollowUpTime")));
    // A stored date or time that cannot be read gives no next moment, rather than an error.
    if (!date || !time)
        return std::nullopt;
    return QDateTime(*date, *time);
}

std::vector<DueFollowUp> followUpsDueBy(const ConnectionScope&, const QDateTime& moment)
{
    std::vector<DueFollowUp> due;
    QString sql = QStringLiteral("select ClientID, ClientName, Company, FollowUpTime from ClientDetails "
                                 "where FollowUpOn = ? and FollowUpTime is not null and FollowUpTime <= ?");
    QVariantList values{sqlDate(moment.date()), sqlTime(moment.time())};
    limitToVisibleClients(sql, values);
    forEachRow(sql + QStringLiteral(" order by FollowUpTime, ClientID"), values, [&](const RowReader& row) {
        const std::optional<QTime> time = toTime(row.value(3));
        if (!time)
            return;
        due.push_back({row.value(0).toLongLong(), row.isNull(1) ? QString() : row.value(1).toString(),
                       row.isNull(2) ? QString() : row.value(2).toString(), QDateTime(moment.date(), *time)});
    });
    return due;
}

SearchFilter clientFilter(qint64 clientId)
{
    return SearchFilter{{{SearchField::ClientId, SearchMatch::Equals, {clientId}}}};
}

} // namespace data
