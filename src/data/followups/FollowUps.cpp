/*
 * Counts the clients whose next follow-up date is one given day: the day is bound as a parameter,
 * and the count is narrowed to the clients the visibility rule lets through.
 */
#include "data/followups/FollowUps.h"

#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"

namespace data {

qint64 countFollowUpsOn(const ConnectionScope&, const QDate& day)
{
    QString sql = QStringLiteral("Select Count(*) from ClientDetails where FollowUpOn = ?");
    QVariantList values{sqlDate(day)};
    limitToVisibleClients(sql, values);
    return count(sql, values);
}

} // namespace data
