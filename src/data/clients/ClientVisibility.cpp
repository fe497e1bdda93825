#include "data/clients/ClientVisibility.h"

#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "data/engine/RecordSet.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/lists/TeamSettings.h"

namespace data {
namespace {

const QString kSetting = QStringLiteral("Visibility");
const QString kOwn = QStringLiteral("own");
const QString kEveryone = QStringLiteral("everyone");

BoundSql visibleCondition(const QString& table)
{
    if (currentDialect().engine() == Engine::PostgreSQL)
        return {};
    RecordSet setting = query(QStringLiteral("select Value from TeamSettings where Name = ?"), {kSetting});
    if (setting.eof() || setting.text(QStringLiteral("Value")) != kOwn)
        return {};
    RecordSet account = query(QStringLiteral("select UserId, Usertype from logindata where Username = ?"),
                              {sqlText(CurrentUser().userName)});
    // Someone whom no account names (any more) owns nothing.
    if (account.eof())
        return {QStringLiteral("%1.OwnerID is null").arg(table), {}};
    if (account.text(QStringLiteral("Usertype")) == QLatin1String("Administrator"))
        return {};
    return {QStringLiteral("(%1.OwnerID is null or %1.OwnerID = ?)").arg(table),
            {account.field(QStringLiteral("UserId")).toLongLong()}};
}

} // namespace

ClientVisibility readClientVisibility(const ConnectionScope& open)
{
    return readTeamSetting(open, kSetting) == kOwn ? ClientVisibility::Own : ClientVisibility::Everyone;
}

void writeClientVisibility(const ConnectionScope& open, ClientVisibility visibility)
{
    writeTeamSetting(open, kSetting, visibility == ClientVisibility::Own ? kOwn : kEveryone);
}

BoundSql visibleClientsCondition()
{
    return visibleCondition(QStringLiteral("ClientDetails"));
}

TextLookup searchTextLookup()
{
    if (currentDialect().engine() != Engine::PostgreSQL)
        return TextLookup::InTable;
    // The server's own view: the table's row security is what the setting switches, an
    // Administrator's searches are planned as without it, and a server where a superuser
    // marked the regular-expression match leak-proof uses its text indexes under the rule
    // itself, with the whole filter planned as one.
    const qint64 ruled = count(QStringLiteral(
        "select count(*) from pg_class c where c.oid = 'ClientDetails'::regclass and c.relrowsecurity "
        "and not exists (select 1 from logindata where Username = current_user and Usertype = 'Administrator') "
        "and not (select proleakproof from pg_proc where oid = 'pg_catalog.textregexeq(text, text)'::regprocedure)"));
    return ruled > 0 ? TextLookup::ThroughVisibleMatches : TextLookup::InTable;
}

void limitToVisibleClients(QString& sql, QVariantList& values, bool hasWhere, const QString& table)
{
    const BoundSql condition = visibleCondition(table);
    if (condition.text.isEmpty())
        return;
    sql += (hasWhere ? QStringLiteral(" and ") : QStringLiteral(" where ")) + condition.text;
    values += condition.values;
}

} // namespace data
