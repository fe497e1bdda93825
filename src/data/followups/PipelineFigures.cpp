/*
 * Builds per-day follow-up counts from one grouped query over a half-open date range, filling the
 * days without any follow-ups with zero. It also makes the results screen's filter for one status.
 */
#include "data/followups/PipelineFigures.h"

#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"

#include <QHash>

namespace data {

std::vector<FollowUpsOnDay> countFollowUpsPerDay(const ConnectionScope&, const QDate& first, int days)
{
    // The end date is exclusive. For a start day d and days = 7, end is d+7, and the query and the
    // loop cover d through d+6.
    const QDate end = first.addDays(days);
    QHash<QDate, qint64> counted;
    QString sql =
        QStringLiteral("select FollowUpOn, count(*) from ClientDetails where FollowUpOn >= ? and FollowUpOn < ?");
    QVariantList values{sqlDate(first), sqlDate(end)};
    limitToVisibleClients(sql, values);
    // The grouping is appended only after limitToVisibleClients has had the statement, so whatever
    // that call adds lands before "group by".
    forEachRow(sql + QStringLiteral(" group by FollowUpOn"), values, [&counted](const RowReader& row) {
        // A row whose date does not convert is skipped and adds to no day.
        if (const std::optional<QDate> day = toDate(row.value(0)))
            counted.insert(*day, row.value(1).toLongLong());
    });
    std::vector<FollowUpsOnDay> perDay;
    // A negative or zero days makes end not later than first, so the loop never runs; the
    // reservation is clamped so the cast never sees a negative number.
    perDay.reserve(static_cast<std::size_t>(std::max(days, 0)));
    for (QDate day = first; day < end; day = day.addDays(1))
        perDay.push_back({day, counted.value(day, 0)});
    return perDay;
}

SearchFilter statusFilter(qint16 statusId)
{
    return SearchFilter{{{SearchField::StatusId, SearchMatch::In, {statusId}}}};
}

} // namespace data
