/*
 * Reads and changes the login accounts in logindata. Each write first checks the name and type
 * lengths against the schema. It then either hands over to the server-login routines when
 * logsInAsPerson holds, or writes the row itself with a hashed password. Every function takes an
 * open ConnectionScope. An update or removal that touches no row throws MissingRowError.
 */
#include "data/accounts/AccountTable.h"

#include "data/accounts/PasswordHash.h"
#include "data/accounts/ServerRoles.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/Schema.h"
#include "data/schema/TableRows.h"

namespace data {

namespace {

QString missingAccount(qint16 userId)
{
    return QStringLiteral("The user account with number %1 was not found in the database.").arg(userId);
}

} // namespace

std::vector<AccountListing> readAccounts(const ConnectionScope&)
{
    std::vector<AccountListing> accounts;
    // Everyone may read the server's list of roles.
    const QString sql =
        logsInAsPerson() ? QStringLiteral("select UserId, Username, Usertype, exists (select 1 from pg_roles r where "
                                          "r.rolname = Username and r.rolcanlogin) from logindata order by UserId")
                         : QStringLiteral("select UserId, Username, Usertype, 1 from logindata order by UserId");
    forEachRow(sql, {}, [&accounts](const RowReader& row) {
        AccountListing account;
        account.userId = static_cast<qint16>(row.value(0).toInt());
        // A null name or type is read as empty text, never as the text of a null value.
        account.userName = row.isNull(1) ? QString() : row.value(1).toString();
        account.userType = row.isNull(2) ? QString() : row.value(2).toString();
        account.hasServerLogin = row.value(3).toBool();
        accounts.push_back(account);
    });
    return accounts;
}

qint64 addAccount(const ConnectionScope& open, const QString& userName, const QString& password,
                  const QString& userType)
{
    // The lengths are checked before either path writes anything, whether the server login or the
    // row.
    schema::checkLengths(QStringLiteral("logindata"), {QStringLiteral("Username"), QStringLiteral("Usertype")},
                         {sqlText(userName), sqlText(userType)});
    if (logsInAsPerson())
        return addPerson(open, userName, password, userType);
    // Only the hash is stored. The value insertRow returns is handed back as the new UserId.
    return insertRow(QStringLiteral("logindata"),
                     {QStringLiteral("Username"), QStringLiteral("Password"), QStringLiteral("Usertype")},
                     {sqlText(userName), hashPassword(password), sqlText(userType)});
}

void updateAccount(const ConnectionScope& open, qint16 userId, const QString& userName, const QString& newPassword,
                   const QString& userType)
{
    schema::checkLengths(QStringLiteral("logindata"), {QStringLiteral("Username"), QStringLiteral("Usertype")},
                         {sqlText(userName), sqlText(userType)});
    if (logsInAsPerson()) {
        changePerson(open, userId, userName, newPassword, userType);
        return;
    }
    qint64 changed = 0;
    // An empty new password leaves the Password column out of the statement entirely; any other
    // password replaces it with a fresh salted hash.
    if (newPassword.isEmpty()) {
        changed = execute(QStringLiteral("update logindata set Username = ?, Usertype = ? where UserId = ?"),
                          {sqlText(userName), sqlText(userType), userId});
    } else {
        changed =
            execute(QStringLiteral("update logindata set Username = ?, Password = ?, Usertype = ? where UserId = ?"),
                    {sqlText(userName), hashPassword(newPassword), sqlText(userType), userId});
    }
    // execute returns the number of rows changed, and zero means no row had that UserId.
    if (changed == 0)
        throw MissingRowError(missingAccount(userId));
}

void removeAccount(const ConnectionScope& open, qint16 userId)
{
    if (logsInAsPerson()) {
        removePerson(open, userId);
        return;
    }
    // A zero-row delete likewise means the account was already gone.
    if (execute(QStringLiteral("delete from logindata where UserId = ?"), {userId}) == 0)
        throw MissingRowError(missingAccount(userId));
}

} // namespace data
