/*
 * Inserts one new client row, owned by the logged-in account and stamped with the current user's
 * name and time. The whole insert runs inside runTransaction, so it either commits completely or
 * leaves no row.
 */
#include "data/clients/NewClient.h"

#include "data/accounts/CurrentAccount.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/TableRows.h"

namespace data {

qint64 addClient(const NewClient& client)
{
    // ConnectionScope opens the shared connection here. If an exception escapes, it discards the
    // connection instead of just closing it.
    ConnectionScope connection;
    // The account that adds the client owns it.
    const std::optional<qint64> owner = readCurrentAccount(connection).userId;
    qint64 id = 0;
    // When the commit meets a concurrent write conflict, runTransaction reruns this whole lambda,
    // up to five tries. So id ends up holding the ClientID from the try that committed.
    runTransaction([&] {
        // With no account user, OwnerID is bound as a typed LongLong null, so the column gets null
        // rather than zero.
        id = insertRow(
            QStringLiteral("ClientDetails"),
            {QStringLiteral("ClientName"), QStringLiteral("StatusID"), QStringLiteral("Comments"),
             QStringLiteral("FollowUpOn"), QStringLiteral("FollowUpTime"), QStringLiteral("Designation"),
             QStringLiteral("Email"), QStringLiteral("Phone"), QStringLiteral("City"), QStringLiteral("Company"),
             QStringLiteral("CompanyType"), QStringLiteral("CompanySize"), QStringLiteral("CompanyDescription"),
             QStringLiteral("OwnerID"), QStringLiteral("ChangedBy"), QStringLiteral("ChangedAt")},
            {sqlText(client.clientName), client.statusId, sqlText(client.comments), sqlDate(client.followUpOn),
             sqlTime(client.followUpTime), sqlText(client.designation), sqlText(client.email), sqlText(client.phone),
             client.cityId, sqlText(client.company), sqlText(client.companyType), sqlText(client.companySize),
             sqlText(client.companyDescription), owner ? QVariant(*owner) : QVariant(QMetaType(QMetaType::LongLong)),
             sqlText(CurrentUser().userName), stampNow()});
    });
    return id;
}

} // namespace data
