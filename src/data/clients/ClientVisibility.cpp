#include "data/clients/ClientVisibility.h"

#include "data/accounts/CurrentAccount.h"
#include "data/engine/Connection.h"
#include "data/lists/TeamSettings.h"

namespace data {
namespace {

const QString kSetting = QStringLiteral("Visibility");
const QString kOwn = QStringLiteral("own");
const QString kEveryone = QStringLiteral("everyone");

} // namespace

ClientVisibility readClientVisibility(const ConnectionScope& open)
{
    return readTeamSetting(open, kSetting) == kOwn ? ClientVisibility::Own : ClientVisibility::Everyone;
}

void writeClientVisibility(const ConnectionScope& open, ClientVisibility visibility)
{
    writeTeamSetting(open, kSetting, visibility == ClientVisibility::Own ? kOwn : kEveryone);
}

BoundSql visibleClientsCondition(const ConnectionScope& open)
{
    if (currentDialect().engine() == Engine::PostgreSQL || readClientVisibility(open) == ClientVisibility::Everyone)
        return {};
    const CurrentAccount account = readCurrentAccount(open);
    if (account.administrator)
        return {};
    // Someone whom no account names (any more) owns nothing.
    if (!account.userId)
        return {QStringLiteral("ClientDetails.OwnerID is null"), {}};
    return {QStringLiteral("(ClientDetails.OwnerID is null or ClientDetails.OwnerID = ?)"), {*account.userId}};
}

void limitToVisibleClients(const ConnectionScope& open, QString& sql, QVariantList& values, bool hasWhere)
{
    const BoundSql condition = visibleClientsCondition(open);
    if (condition.text.isEmpty())
        return;
    sql += (hasWhere ? QStringLiteral(" and ") : QStringLiteral(" where ")) + condition.text;
    values += condition.values;
}

} // namespace data
