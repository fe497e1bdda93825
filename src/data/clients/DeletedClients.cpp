#include "data/clients/DeletedClients.h"

#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/lists/TeamSettings.h"
#include "data/schema/HistoryTriggers.h"
#include "data/schema/RowSecurity.h"
#include "data/schema/Schema.h"

namespace data {
namespace {

// The columns a deleted client keeps: all of the client row's, by the schema's list.
QString clientColumns()
{
    QStringList names;
    for (const schema::Column& column : schema::table(QStringLiteral("ClientDetails")).columns)
        names << column.name;
    return names.join(QStringLiteral(", "));
}

QString stampOf(const QDateTime& at)
{
    QDateTime utc = at.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(Qt::ISODate);
}

int purge(const QString& before)
{
    // A server keeps to the team's period itself, and purges with its owner's rights
    // what this desk may not see.
    if (currentDialect().engine() == Engine::PostgreSQL)
        return static_cast<int>(count(QStringLiteral("select quorvendale_purge_deleted(?)"), {before}));
    execute(QStringLiteral("delete from ClientHistory where ClientID in "
                           "(select ClientID from DeletedClients where DeletedAt < ?)"),
            {before});
    return static_cast<int>(execute(QStringLiteral("delete from DeletedClients where DeletedAt < ?"), {before}));
}

} // namespace

AlreadyRestoredError::AlreadyRestoredError(qint64 clientId)
    : DbError(DbFailure::Other,
              QStringLiteral("The client with number %1 is no longer among the deleted clients: someone else restored "
                             "it just now, or it was purged. Nothing was changed.")
                  .arg(clientId))
{
}

QString purgePeriodSetting()
{
    return schema::kPurgePeriodSetting;
}

int readPurgePeriodDays(const ConnectionScope& open)
{
    bool ok = false;
    const int days = readTeamSetting(open, purgePeriodSetting()).toInt(&ok);
    return ok && days > 0 ? days : kDefaultPurgeDays;
}

void writePurgePeriodDays(const ConnectionScope& open, int days)
{
    writeTeamSetting(open, purgePeriodSetting(), QString::number(days));
}

void keepDeletedClientAside(const ConnectionScope&, qint64 clientId, qint64 shownVersion)
{
    const QString columns = clientColumns();
    QString sql = QStringLiteral("insert into DeletedClients (%1, DeletedBy, DeletedAt) select %1, %2, ? from "
                                 "ClientDetails where ClientID = ? and RowVersion = ?")
                      .arg(columns, schema::personExpression(currentDialect()));
    QVariantList values{sqlText(CurrentUser().userName), stampNow(), clientId, shownVersion};
    // A client the account may not see cannot be deleted by it either.
    limitToVisibleClients(sql, values);
    if (execute(sql, values) == 0)
        refuseUnchanged(clientId);
}

std::vector<DeletedClient> readDeletedClients(const ConnectionScope&)
{
    std::vector<DeletedClient> clients;
    // Only those the account could see before they were deleted.
    QString sql = QStringLiteral("select ClientID, ClientName, Company, DeletedBy, DeletedAt from DeletedClients");
    QVariantList values;
    limitToVisibleClients(sql, values, false, QStringLiteral("DeletedClients"));
    sql += QStringLiteral(" order by DeletedAt desc, ClientID desc");
    forEachRow(sql, values, [&](const RowReader& r) {
        clients.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                           QDateTime::fromString(r.value(4).toString(), Qt::ISODate)});
    });
    return clients;
}

void restoreDeletedClient(const ConnectionScope&, qint64 clientId)
{
    const QString columns = clientColumns();
    runTransaction([&] {
        // Locks the kept row first: a second desk restoring the same client waits here
        // and then finds it gone.
        if (execute(QStringLiteral("update DeletedClients set DeletedBy = DeletedBy where ClientID = ?"), {clientId}) ==
            0)
            throw AlreadyRestoredError(clientId);
        // The kept row is still there while the client comes back: the history triggers
        // take it for a return, not for a new client.
        execute(QStringLiteral("insert into ClientDetails (%1) select %1 from DeletedClients where ClientID = ?")
                    .arg(columns),
                {clientId});
        execute(QStringLiteral("delete from DeletedClients where ClientID = ?"), {clientId});
    });
}

int purgeDeletedClients(const ConnectionScope& open, const QDateTime& now)
{
    const QString before = stampOf(now.addDays(-readPurgePeriodDays(open)));
    if (isTransactionOpen())
        return purge(before);
    int purged = 0;
    runTransaction([&] { purged = purge(before); });
    return purged;
}

} // namespace data
