#include "data/followups/FollowUps.h"

#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"

namespace data {

qint64 countFollowUpsOn(const ConnectionScope&, const QDate& day)
{
    return count(QStringLiteral("Select Count(*) from ClientDetails where FollowUpOn = ?"), {sqlDate(day)});
}

} // namespace data
