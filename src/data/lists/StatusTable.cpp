/*
 * Keeps the status list: it reads every status with its client count, adds a status, and renames
 * one. The counts come from one grouped query over the clients and are matched in memory to the
 * status rows by identifier. A rename checks the length first and reports a missing row.
 */
#include "data/lists/StatusTable.h"

#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/Schema.h"
#include "data/schema/TableRows.h"

#include <QHash>

namespace data {

std::vector<StatusWithClients> readStatusesWithClients(const ConnectionScope&)
{
    // One grouped count instead of one count per status; a client whose StatusID
    // matches no status row lands in a group that no grid row asks for.
    QHash<qint64, qint64> clientsByStatus;
    // Clients with a null StatusID are left out here, so they form no group.
    forEachRow(QStringLiteral("select StatusID, count(*) from ClientDetails where StatusID is not null "
                              "group by StatusID"),
               {}, [&clientsByStatus](const RowReader& row) {
                   clientsByStatus.insert(row.value(0).toLongLong(), row.value(1).toLongLong());
               });

    std::vector<StatusWithClients> statuses;
    forEachRow(QStringLiteral("select StatusID, Status from Status order by StatusID"), {}, [&](const RowReader& row) {
        StatusWithClients status;
        // The qint16 identifier is widened to the hash's qint64 key when looked up, so it matches
        // the count stored from the first query.
        status.id = static_cast<qint16>(row.value(0).toInt());
        status.name = row.isNull(1) ? QString() : row.value(1).toString();
        // A status that no client carries has no group, so it gets 0.
        status.clients = clientsByStatus.value(status.id, 0);
        statuses.push_back(status);
    });
    return statuses;
}

qint64 addStatus(const ConnectionScope&, const QString& name)
{
    return insertRow(QStringLiteral("Status"), {QStringLiteral("Status")}, {sqlText(name)});
}

void renameStatus(const ConnectionScope&, qint16 statusId, const QString& name)
{
    // An overlong name is refused here, before the update statement runs.
    schema::checkLengths(QStringLiteral("Status"), {QStringLiteral("Status")}, {sqlText(name)});
    // execute gives the number of rows changed. Zero means no Status row has that identifier.
    if (execute(QStringLiteral("update Status set Status = ? where StatusID = ?"), {sqlText(name), statusId}) == 0)
        throw MissingRowError(QStringLiteral("The status with number %1 was not found in the database.").arg(statusId));
}

} // namespace data
