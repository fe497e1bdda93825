/*
 * Looks up the logged-in user's row in logindata by the name held in CurrentUser. It returns the
 * row's identifier and whether its type is exactly "Administrator". An empty name or a missing row
 * returns the default: no identifier and not an administrator.
 */
#include "data/accounts/CurrentAccount.h"

#include "data/accounts/CurrentUser.h"
#include "data/engine/RecordSet.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"

namespace data {

CurrentAccount readCurrentAccount(const ConnectionScope&)
{
    CurrentAccount account;
    const QString name = CurrentUser().userName;
    if (name.isEmpty())
        return account;
    RecordSet rs = query(QStringLiteral("select UserId, Usertype from logindata where Username = ?"), {sqlText(name)});
    if (rs.eof())
        return account;
    account.userId = rs.field(QStringLiteral("UserId")).toLongLong();
    account.administrator = rs.text(QStringLiteral("Usertype")) == QLatin1String("Administrator");
    return account;
}

} // namespace data
