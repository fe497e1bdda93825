#include "data/clients/MassChange.h"

#include "data/accounts/CurrentAccount.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/Schema.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace data {
namespace {

// Clients read per statement: few statements, and well under any engine's limit of
// bound values.
constexpr std::size_t kReadBatch = 500;

// Thrown out of the transaction when the user cancels, so that it is rolled back.
struct ChangeCancelled {};

struct StoredClient {
    RowChange change;
    QString statusText;
    std::optional<QDate> followUpOn;
    std::optional<QTime> followUpTime;
    QString log;
};

QString placeholders(qsizetype count)
{
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(u',');
}

// The clients as stored now that this account may change; the others are missing.
QHash<qint64, StoredClient> readStoredClients(const std::vector<ShownClient>& clients)
{
    QHash<qint64, StoredClient> stored;
    stored.reserve(static_cast<qsizetype>(clients.size()));
    for (std::size_t first = 0; first < clients.size(); first += kReadBatch) {
        const std::size_t end = std::min(clients.size(), first + kReadBatch);
        QVariantList values;
        for (std::size_t i = first; i < end; ++i)
            values << clients[i].clientId;
        QString sql =
            QStringLiteral("select ClientDetails.ClientID, ClientDetails.RowVersion, ClientDetails.ChangedBy, "
                           "ClientDetails.ChangedAt, Status.Status, ClientDetails.FollowUpOn, "
                           "ClientDetails.FollowUpTime, ClientDetails.Comments from ClientDetails left join "
                           "Status on Status.StatusID = ClientDetails.StatusID where ClientDetails.ClientID "
                           "in (%1)")
                .arg(placeholders(values.size()));
        limitToVisibleClients(sql, values);
        forEachRow(sql, values, [&](const RowReader& r) {
            StoredClient client;
            client.change.version = r.value(1).toLongLong();
            client.change.changedBy = r.value(2).toString();
            client.change.changedAt = QDateTime::fromString(r.value(3).toString(), Qt::ISODate);
            client.statusText = r.value(4).toString();
            client.followUpOn = toDate(r.value(5));
            client.followUpTime = toTime(r.value(6));
            client.log = r.value(7).toString();
            stored.insert(r.value(0).toLongLong(), std::move(client));
        });
    }
    return stored;
}

QString readStatusText(qint16 statusId)
{
    RecordSet rs = query(QStringLiteral("select Status from Status where StatusID = ?"), {statusId});
    if (rs.eof())
        throw MissingRowError(QStringLiteral("The status chosen has been removed meanwhile. Nothing was changed."));
    return rs.text(QStringLiteral("Status"));
}

void refuseRemovedCity(qint16 cityId)
{
    if (count(QStringLiteral("select count(*) from City where CityID = ?"), {cityId}) == 0)
        throw MissingRowError(QStringLiteral("The city chosen has been removed meanwhile. Nothing was changed."));
}

void refuseOwnerChangeByNonAdministrator(const ConnectionScope& connection, const MassChange& change)
{
    if (change.changesOwner && !readCurrentAccount(connection).administrator)
        throw DbError(DbFailure::Other, QStringLiteral("Only an administrator may give a client another owner. Nothing "
                                                       "was changed."));
}

// The columns the change sets on every client, in order, and their values.
void fixedColumns(const MassChange& change, QStringList& columns, QVariantList& values)
{
    if (change.statusId) {
        columns << QStringLiteral("StatusID");
        values << *change.statusId;
    }
    if (change.followUpOn) {
        columns << QStringLiteral("FollowUpOn");
        values << sqlDate(change.followUpOn);
        if (change.followUpTime) {
            columns << QStringLiteral("FollowUpTime");
            values << sqlTime(change.followUpTime);
        }
    }
    if (change.cityId) {
        columns << QStringLiteral("City");
        values << *change.cityId;
    }
    if (change.changesOwner) {
        columns << QStringLiteral("OwnerID");
        values << (change.ownerId ? QVariant(*change.ownerId) : QVariant(QMetaType(QMetaType::LongLong)));
    }
    columns << QStringLiteral("LastModifiedOn");
    values << sqlDate(change.lastModifiedOn);
}

ClientAfterChange afterChange(qint64 clientId, const StoredClient& stored, const MassChange& change,
                              const std::optional<QString>& newStatusText)
{
    ClientAfterChange after{clientId, newStatusText.value_or(stored.statusText), stored.followUpOn, stored.followUpTime,
                            stored.log};
    if (change.followUpOn) {
        after.followUpOn = change.followUpOn;
        if (change.followUpTime)
            after.followUpTime = change.followUpTime;
    }
    return after;
}

// The one guarded write of a client: false when its version moved on since it was
// read (on a server another desk may have got in first) or it is gone.
bool writeClient(const ShownClient& client, QStringList columns, QVariantList values, const QString& log)
{
    columns << QStringLiteral("Comments");
    values << sqlText(log);
    schema::checkLengths(QStringLiteral("ClientDetails"), columns, values);
    QStringList assignments;
    for (const QString& column : columns)
        assignments << column + QStringLiteral(" = ?");
    assignments << QStringLiteral("RowVersion = RowVersion + 1") << QStringLiteral("ChangedBy = ?")
                << QStringLiteral("ChangedAt = ?");
    values << sqlText(CurrentUser().userName) << stampNow() << client.clientId << client.shownVersion;
    QString sql =
        QStringLiteral("update ClientDetails set %1 where ClientID = ? and RowVersion = ?").arg(assignments.join(u','));
    limitToVisibleClients(sql, values);
    return execute(sql, values) > 0;
}

void noteLeftAlone(MassChangeOutcome& outcome, qint64 clientId)
{
    if (const std::optional<RowChange> stored = readRowChange(clientId))
        outcome.changedMeanwhile.emplace_back(clientId, *stored);
    else
        outcome.gone.push_back(clientId);
}

MassChangeOutcome changeInTransaction(const std::vector<ShownClient>& clients, const MassChange& change,
                                      const MassLogComposer& composeLog, const MassProgress& progress)
{
    MassChangeOutcome outcome;
    std::optional<QString> newStatusText;
    if (change.statusId)
        newStatusText = readStatusText(*change.statusId);
    if (change.cityId)
        refuseRemovedCity(*change.cityId);
    QStringList columns;
    QVariantList values;
    fixedColumns(change, columns, values);
    const QHash<qint64, StoredClient> stored = readStoredClients(clients);
    qsizetype done = 0;
    for (const ShownClient& client : clients) {
        const auto found = stored.constFind(client.clientId);
        if (found == stored.constEnd()) {
            outcome.gone.push_back(client.clientId);
        } else if (found->change.version != client.shownVersion) {
            outcome.changedMeanwhile.emplace_back(client.clientId, found->change);
        } else {
            const QString log = composeLog(afterChange(client.clientId, *found, change, newStatusText));
            if (writeClient(client, columns, values, log))
                outcome.changed.push_back({client.clientId, client.shownVersion + 1, log});
            else
                noteLeftAlone(outcome, client.clientId);
        }
        if (progress && !progress(++done))
            throw ChangeCancelled{};
    }
    return outcome;
}

} // namespace

MassChangeOutcome changeClients(const std::vector<ShownClient>& clients, const MassChange& change,
                                const MassLogComposer& composeLog, const MassProgress& progress)
{
    ConnectionScope connection;
    refuseOwnerChangeByNonAdministrator(connection, change);
    MassChangeOutcome outcome;
    try {
        runTransaction([&] { outcome = changeInTransaction(clients, change, composeLog, progress); });
    } catch (const ChangeCancelled&) {
        outcome = {};
        outcome.cancelled = true;
    }
    return outcome;
}

} // namespace data
