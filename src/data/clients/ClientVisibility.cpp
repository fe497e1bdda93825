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

BoundSql visibleCondition()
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
        return {QStringLiteral("ClientDetails.OwnerID is null"), {}};
    if (account.text(QStringLiteral("Usertype")) == QLatin1String("Administrator"))
        return {};
    return {QStringLiteral("(ClientDetails.OwnerID is null or ClientDetails.OwnerID = ?)"),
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
    return visibleCondition();
}

void limitToVisibleClients(QString& sql, QVariantList& values, bool hasWhere)
{
    const BoundSql condition = visibleCondition();
    if (condition.text.isEmpty())
        return;
    sql += (hasWhere ? QStringLiteral(" and ") : QStringLiteral(" where ")) + condition.text;
    values += condition.values;
}

} // namespace data
