/*
 * Reads and writes team-wide named settings in the TeamSettings table. A read falls back to the
 * caller's value when no row exists or the stored value is null. A write checks the lengths first.
 * Then, inside one transaction, it checks that the account is an administrator, and on PostgreSQL
 * that the server login is one too. Only then does it update the named row, or insert it when no
 * row has that name.
 */
#include "data/lists/TeamSettings.h"

#include "data/accounts/CurrentAccount.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/RecordSet.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/Schema.h"

namespace data {
namespace {

QString refusal()
{
    return QStringLiteral("Only an administrator may change the team's settings. Nothing was changed.");
}

// The server applies its own rule (quorvendale_is_admin(), on its login); asking it
// first gives the program's message instead of a policy violation's.
void refuseUnlessAdministrator(const ConnectionScope& open)
{
    // The program's own administrator flag is checked on every engine, before any server query.
    if (!readCurrentAccount(open).administrator)
        throw DbError(DbFailure::Other, refusal());
    // Only PostgreSQL has the server-side administrator rule, so the other engines stop here.
    if (currentDialect().engine() != Engine::PostgreSQL)
        return;
    // A superuser, or a login that bypasses row security, is refused nothing by the server.
    RecordSet rs = query(QStringLiteral("select quorvendale_is_admin() or exists (select 1 from pg_roles where "
                                        "rolname = current_user and (rolsuper or rolbypassrls)), current_user"));
    // Column 0 is true when the server's function says yes or the login is a superuser or bypasses
    // row security. Column 1 is the login name, used only in the message.
    if (!rs.field(0).toBool()) {
        throw DbError(DbFailure::Other,
                      refusal() + QStringLiteral("\nThe server knows this desk as the login \"%1\", which is not the "
                                                 "name of an administrator's account.")
                                      .arg(rs.field(1).toString()));
    }
}

} // namespace

QString readTeamSetting(const ConnectionScope&, const QString& name, const QString& fallback)
{
    RecordSet rs = query(QStringLiteral("select Value from TeamSettings where Name = ?"), {sqlText(name)});
    // A stored null is treated the same as a missing row.
    if (rs.eof() || rs.isNull(QStringLiteral("Value")))
        return fallback;
    return rs.text(QStringLiteral("Value"));
}

void writeTeamSetting(const ConnectionScope& open, const QString& name, const QString& value)
{
    const QStringList columns{QStringLiteral("Name"), QStringLiteral("Value")};
    schema::checkLengths(QStringLiteral("TeamSettings"), columns, {sqlText(name), sqlText(value)});
    runTransaction([&] {
        // The check runs first inside the transaction, so a refusal throws before either statement
        // writes anything.
        refuseUnlessAdministrator(open);
        // Update first. When no row has the name, it is inserted, so each name ends up stored
        // once.
        if (execute(QStringLiteral("update TeamSettings set Value = ? where Name = ?"),
                    {sqlText(value), sqlText(name)}) == 0)
            execute(QStringLiteral("insert into TeamSettings (Name, Value) values (?, ?)"),
                    {sqlText(name), sqlText(value)});
    });
}

} // namespace data
