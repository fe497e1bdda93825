/*
 * Counts the clients whose follow-up date equals the given day, with the day bound in the form
 * sqlDate gives it.
 */
#include "data/FollowUps.h"

#include "data/Sql.h"
#include "data/Values.h"

namespace data {

qint64 countFollowUpsOn(const QDate& day)
{
    return count(QStringLiteral("Select Count(*) from ClientDetails where FollowUpOn = ?"), {sqlDate(day)});
}

} // namespace data
