/*
 * Applies one change (status, follow-up, city, owner) to many clients in a single transaction and
 * reports which were written, which are gone and which changed since shown. changeClients checks
 * the owner right, then changeInTransaction checks the chosen status and city, builds the shared
 * part of the update once, and reads every shown client's stored row in batches, locking it on a
 * server. Each client is sorted by its stored version, and those that match get a new log from the
 * caller's composer and are written in batches of kWriteBatch. A cancel from the progress callback
 * or a short batch rolls back everything written so far.
 */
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
// Clients written per statement.
constexpr std::size_t kWriteBatch = 100;

// Thrown out of the transaction when the user cancels, so that it is rolled back.
struct ChangeCancelled {};

// The stored values that the version check needs and that the log composer starts from.
struct StoredClient {
    RowChange change;
    QString statusText;
    std::optional<QDate> followUpOn;
    std::optional<QTime> followUpTime;
    QString log;
};

// Builds count bound-value marks joined by commas, so 3 gives "?,?,?", for "in" lists sized to the
// ids alone.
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
    // Each pass takes up to kReadBatch ids, so 1200 clients are read in passes of 500, 500 and
    // 200.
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
        // The marks were counted before this call, which appends its own values after the ids, so
        // the values keep the statement's order. A client this account may not change is filtered
        // out here and so ends up reported as gone.
        limitToVisibleClients(sql, values);
        // On a server the rows stay locked until the change is written, so that no
        // desk changes them between this check of their versions and the write. A
        // file's writer holds the whole file already.
        if (currentDialect().engine() == Engine::PostgreSQL)
            sql += QStringLiteral(" for update of ClientDetails");
        forEachRow(sql, values, [&](const RowReader& r) {
            StoredClient client;
            client.change.version = r.value(1).toLongLong();
            client.change.changedBy = r.value(2).toString();
            client.change.changedAt = QDateTime::fromString(r.value(3).toString(), Qt::ISODate);
            client.statusText = r.value(4).toString();
            client.followUpOn = toDate(r.value(5));
            client.followUpTime = toTime(r.value(6));
            client.log = r.value(7).toString();
            // Keyed by the id read back, so lookups do not depend on the order of the shown list.
            stored.insert(r.value(0).toLongLong(), std::move(client));
        });
    }
    return stored;
}

QString readStatusText(qint16 statusId)
{
    RecordSet rs = query(QStringLiteral("select Status from Status where StatusID = ?"), {statusId});
    // Reading the text up front refuses a removed status before anything is written and gives
    // afterChange the status text the composer sees.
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
    // Checked before the transaction opens, so a refused change locks no rows.
    if (change.changesOwner && !readCurrentAccount(connection).administrator)
        throw DbError(DbFailure::Other, QStringLiteral("Only an administrator may give a client another owner. Nothing "
                                                       "was changed."));
}

// The columns the change sets on every client, in order, and their values.
void fixedColumns(const MassChange& change, QStringList& columns, QVariantList& values)
{
    // Only the fields the change carries are set. A follow-up time is set only together with a
    // date, so a time alone is ignored.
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
        // Clearing the owner binds a typed null, so OwnerID becomes null.
        values << (change.ownerId ? QVariant(*change.ownerId) : QVariant(QMetaType(QMetaType::LongLong)));
    }
    // LastModifiedOn is set on every client, whatever else the change carries.
    columns << QStringLiteral("LastModifiedOn");
    values << sqlDate(change.lastModifiedOn);
}

ClientAfterChange afterChange(qint64 clientId, const StoredClient& stored, const MassChange& change,
                              const std::optional<QString>& newStatusText)
{
    // Starts from the stored row and overlays what the change sets, with the same follow-up rule
    // as fixedColumns, so the composer sees the client as it will be stored.
    ClientAfterChange after{clientId, newStatusText.value_or(stored.statusText), stored.followUpOn, stored.followUpTime,
                            stored.log};
    if (change.followUpOn) {
        after.followUpOn = change.followUpOn;
        if (change.followUpTime)
            after.followUpTime = change.followUpTime;
    }
    return after;
}

// What every client's write shares, built once: the change's own columns and their
// values, and the condition that keeps to the clients this account may change.
struct SharedWrite {
    QString assignments;
    QVariantList values;
    BoundSql visible;
    QString author;
    QString stamp;
};

SharedWrite prepareWrite(const MassChange& change)
{
    QStringList columns;
    SharedWrite write;
    fixedColumns(change, columns, write.values);
    // The shared values are checked for length once here, and each log is checked separately in
    // writeBatch.
    schema::checkLengths(QStringLiteral("ClientDetails"), columns, write.values);
    QStringList assignments;
    for (const QString& column : columns)
        assignments << column + QStringLiteral(" = ?");
    write.assignments = assignments.join(u',');
    // Read once: the account and the team's setting cannot change under this transaction.
    write.visible = visibleClientsCondition();
    write.author = CurrentUser().userName;
    write.stamp = stampNow();
    return write;
}

struct PendingClient {
    qint64 clientId = 0;
    qint64 version = 0; // as read, under the row's lock
    QString log;
};

// Writes a batch of clients, each with its own log, in one statement: one statement
// a client would cost many times the change itself. Their versions were checked
// under their locks, so every one of them is written.
void writeBatch(const SharedWrite& write, std::vector<PendingClient>& batch, MassChangeOutcome& outcome)
{
    if (batch.empty())
        return;
    // Values follow the statement's marks in order: shared assignments, then an id and log pair
    // per case branch, author and stamp, the ids for "in", and last the visibility values. For two
    // clients with a status change that is StatusID, LastModifiedOn, id1, log1, id2, log2, author,
    // stamp, id1, id2.
    QVariantList values = write.values;
    QString logs;
    for (const PendingClient& client : batch) {
        const QVariant log = sqlText(client.log);
        schema::checkLengths(QStringLiteral("ClientDetails"), {QStringLiteral("Comments")}, {log});
        logs += QStringLiteral(" when ? then ?");
        values << client.clientId << log;
    }
    values << sqlText(write.author) << write.stamp;
    for (const PendingClient& client : batch)
        values << client.clientId;
    QString sql = QStringLiteral("update ClientDetails set %1Comments = case ClientID%2 end, RowVersion = "
                                 "RowVersion + 1, ChangedBy = ?, ChangedAt = ? where ClientID in (%3)")
                      .arg(write.assignments.isEmpty() ? QString() : write.assignments + u',', logs,
                           placeholders(static_cast<qsizetype>(batch.size())));
    if (!write.visible.text.isEmpty()) {
        sql += QStringLiteral(" and ") + write.visible.text;
        values += write.visible.values;
    }
    // A count below the batch size means a row was not written. Throwing aborts the whole
    // transaction, earlier batches included.
    if (execute(sql, values) != static_cast<qint64>(batch.size()))
        throw DbError(DbFailure::Other, QStringLiteral("Some of the clients changed while they were being written. "
                                                       "Nothing was changed; please try again."));
    for (PendingClient& client : batch)
        outcome.changed.push_back({client.clientId, client.version + 1, std::move(client.log)});
    // Cleared so that the caller's vector is refilled for the next batch.
    batch.clear();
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
    const SharedWrite write = prepareWrite(change);
    // Every row is read, and on a server locked, before any is written, so all version checks see
    // one state.
    const QHash<qint64, StoredClient> stored = readStoredClients(clients);
    std::vector<PendingClient> batch;
    batch.reserve(kWriteBatch);
    qsizetype done = 0;
    for (const ShownClient& client : clients) {
        const auto found = stored.constFind(client.clientId);
        if (found == stored.constEnd()) {
            outcome.gone.push_back(client.clientId);
        } else if (found->change.version != client.shownVersion) {
            // A client changed since it was shown is left as stored and reported with its stored
            // change.
            outcome.changedMeanwhile.emplace_back(client.clientId, found->change);
        } else {
            batch.push_back({client.clientId, client.shownVersion,
                             composeLog(afterChange(client.clientId, *found, change, newStatusText))});
            if (batch.size() == kWriteBatch)
                writeBatch(write, batch, outcome);
        }
        // done counts every shown client, whether written or not. A false from the callback
        // cancels the change.
        if (progress && !progress(++done))
            throw ChangeCancelled{};
    }
    // Writes the last, partial batch. An empty batch returns at once.
    writeBatch(write, batch, outcome);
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
        // Emptied so that nothing from the rolled-back work is reported as written.
        outcome = {};
        outcome.cancelled = true;
    }
    return outcome;
}

} // namespace data
