/*
 * Saves changes to a client's row. Each save builds one update of the chosen columns that also
 * raises RowVersion and stamps ChangedBy and ChangedAt. In the same transaction it reads back the
 * stored log (Comments) and version and lets the caller's composer rewrite that log. With a shown
 * version the update only matches that version of the row, and a write that changes no row ends in
 * refuseUnchanged, which always throws. Deleting, giving a client another owner, and reading the
 * change stamp or description go through the same transactions and visibility limit.
 */
#include "data/clients/ClientUpdates.h"

#include "data/accounts/CurrentAccount.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientVisibility.h"
#include "data/clients/DeletedClients.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/Schema.h"

#include <QStringList>

namespace data {
namespace {

// A null that still carries the 64-bit integer type; it is bound when an owner is cleared.
QVariant nullInteger()
{
    return QVariant(QMetaType(QMetaType::LongLong));
}

MissingRowError clientGone(qint64 clientId)
{
    return MissingRowError(QStringLiteral("The client with number %1 is no longer in the database; it may have been "
                                          "deleted in another window or by another user.")
                               .arg(clientId));
}

// Gives "someone" when no author is stored, and the author alone when the stored time is missing
// or does not parse as ISO. Otherwise it adds the time converted to local time, as day/month/year
// hours:minutes.
QString describeChange(const RowChange& change)
{
    const QString who = change.changedBy.isEmpty() ? QStringLiteral("someone") : change.changedBy;
    if (!change.changedAt.isValid())
        return who;
    return QStringLiteral("%1 on %2")
        .arg(who, change.changedAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

// One "set" statement for the columns given, in their order, that also counts the
// change and names its author. With a shown version, only that version of the row
// is changed.
void changeRow(qint64 clientId, const QStringList& columns, QVariantList values,
               const std::optional<qint64>& shownVersion)
{
    // Lengths are checked before the stamps are appended, so only the caller's columns are
    // measured.
    schema::checkLengths(QStringLiteral("ClientDetails"), columns, values);
    QStringList assignments;
    for (const QString& column : columns)
        assignments << column + QStringLiteral(" = ?");
    assignments << QStringLiteral("RowVersion = RowVersion + 1") << QStringLiteral("ChangedBy = ?")
                << QStringLiteral("ChangedAt = ?");
    // Values follow the placeholders in order: the columns', then ChangedBy, ChangedAt and
    // ClientID. The version's value goes last because its clause is appended after the WHERE.
    values << sqlText(CurrentUser().userName) << stampNow() << clientId;
    QString sql = QStringLiteral("update ClientDetails set %1 where ClientID = ?").arg(assignments.join(u','));
    if (shownVersion) {
        sql += QStringLiteral(" and RowVersion = ?");
        values << *shownVersion;
    }
    limitToVisibleClients(sql, values);
    // No row changed, whether from an older shown version, a deleted row or the visibility limit,
    // goes to refuseUnchanged, which throws in every case.
    if (execute(sql, values) == 0)
        refuseUnchanged(clientId);
}

// Reads the stored log and version after this transaction's first write, so no other
// writer can slip a block in between the read and the write. The row is locked by
// that write, so the version read is this transaction's own change.
ClientWrite storedAfterChange(qint64 clientId)
{
    RecordSet rs =
        query(QStringLiteral("select Comments, RowVersion from ClientDetails where ClientID = ?"), {clientId});
    if (rs.eof())
        throw clientGone(clientId);
    // The row was just raised by one, so a row saved at version 4 reads 5 here and returns 4 as
    // the version before this save and 5 after it.
    const qint64 version = rs.field(QStringLiteral("RowVersion")).toLongLong();
    return {rs.text(QStringLiteral("Comments")), version - 1, version};
}

void rewriteLog(qint64 clientId, ClientWrite& written, const LogComposer& composeLog)
{
    // Without a composer the log stays as it was read.
    if (!composeLog)
        return;
    const QString log = composeLog(written.log);
    // A composer that returns the log unchanged costs no second write.
    if (log == written.log)
        return;
    const QStringList columns{QStringLiteral("Comments")};
    const QVariantList values{sqlText(log)};
    schema::checkLengths(QStringLiteral("ClientDetails"), columns, values);
    // This second update leaves RowVersion alone, so the version returned by storedAfterChange
    // stays this save's own.
    execute(QStringLiteral("update ClientDetails set Comments = ? where ClientID = ?"), {values.first(), clientId});
    written.log = log;
}

void appendFollowUp(QStringList& columns, QVariantList& values, const std::optional<QDate>& followUpOn,
                    const std::optional<QTime>& followUpTime)
{
    // Only the parts given are written; an absent date or time leaves the stored one in place.
    if (followUpOn) {
        columns << QStringLiteral("FollowUpOn");
        values << sqlDate(followUpOn);
    }
    if (followUpTime) {
        columns << QStringLiteral("FollowUpTime");
        values << sqlTime(followUpTime);
    }
}

// The row's columns and its log in one transaction: the write comes first so that
// the log is read under the row's write lock. A transaction that lost a race with
// another user's is run again from the start.
ClientWrite writeWithLog(qint64 clientId, const QStringList& columns, const QVariantList& values,
                         const LogComposer& composeLog, const std::optional<qint64>& shownVersion)
{
    // Keeps the shared connection open for the whole transaction.
    ConnectionScope connection;
    ClientWrite written;
    // The lambda may run more than once; written is assigned afresh on each run, so a retry
    // returns the last attempt's values.
    runTransaction([&] {
        changeRow(clientId, columns, values, shownVersion);
        written = storedAfterChange(clientId);
        rewriteLog(clientId, written, composeLog);
    });
    return written;
}

} // namespace

QString stampNow()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Drops the milliseconds, so stamps are whole seconds in UTC ISO form.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now.toString(Qt::ISODate);
}

void refuseUnchanged(qint64 clientId)
{
    // The reread is limited to visible clients, so a client outside the limit is reported as gone
    // rather than as changed.
    const std::optional<RowChange> stored = readRowChange(clientId);
    if (!stored)
        throw clientGone(clientId);
    throw ClientChangedError(clientId, *stored);
}

ClientChangedError::ClientChangedError(qint64 clientId, RowChange stored)
    : DbError(DbFailure::Other,
              QStringLiteral("The client with number %1 was changed by %2 after it was shown here; nothing was saved.")
                  .arg(clientId)
                  .arg(describeChange(stored))),
      m_clientId(clientId), m_stored(std::move(stored))
{
}

// Without base every column is written. With base only fields that differ are written, plus
// LastModifiedOn. For example, a base that differs only in phone writes Phone and LastModifiedOn,
// since unchanged follow-up parts pass nullopt and are skipped.
ClientWrite updateClientDetails(const ClientDetailsUpdate& update, const LogComposer& composeLog,
                                const std::optional<ClientDetailsUpdate>& base)
{
    QStringList columns;
    QVariantList values;
    const auto add = [&](const char* column, const QVariant& value, bool changed) {
        if (!base || changed) {
            columns << QLatin1String(column);
            values << value;
        }
    };
    const auto texts = [&](const char* column, QString ClientDetailsUpdate::*field) {
        add(column, sqlText(update.*field), base && (*base).*field != update.*field);
    };
    texts("ClientName", &ClientDetailsUpdate::clientName);
    add("StatusID", update.statusId, base && base->statusId != update.statusId);
    add("City", update.cityId, base && base->cityId != update.cityId);
    texts("Email", &ClientDetailsUpdate::email);
    texts("Phone", &ClientDetailsUpdate::phone);
    texts("Company", &ClientDetailsUpdate::company);
    texts("CompanyType", &ClientDetailsUpdate::companyType);
    texts("CompanySize", &ClientDetailsUpdate::companySize);
    texts("Designation", &ClientDetailsUpdate::designation);
    const bool followUpChanged = !base || base->followUpOn != update.followUpOn;
    const bool followUpTimeChanged = !base || base->followUpTime != update.followUpTime;
    appendFollowUp(columns, values, followUpChanged ? update.followUpOn : std::nullopt,
                   followUpTimeChanged ? update.followUpTime : std::nullopt);
    // The day of the change is this save's own, whatever it changed.
    columns << QStringLiteral("LastModifiedOn");
    values << sqlDate(update.lastModifiedOn);
    texts("CompanyDescription", &ClientDetailsUpdate::companyDescription);

    return writeWithLog(update.clientId, columns, values, composeLog, update.shownVersion);
}

ClientWrite addInteraction(const InteractionUpdate& update, const LogComposer& composeLog)
{
    QStringList columns;
    QVariantList values;
    appendFollowUp(columns, values, update.followUpOn, update.followUpTime);
    // Status and the day of the change are always written with an interaction.
    columns << QStringLiteral("StatusID") << QStringLiteral("LastModifiedOn");
    values << update.statusId << sqlDate(update.lastModifiedOn);

    // A block is added to whatever the log holds by then, so it needs no version.
    return writeWithLog(update.clientId, columns, values, composeLog, std::nullopt);
}

void deleteClient(qint64 clientId, qint64 shownVersion)
{
    ConnectionScope connection;
    runTransaction([&] {
        // Set aside first, in the same transaction, so a throw there stops the delete from
        // running.
        keepDeletedClientAside(connection, clientId, shownVersion);
        execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {clientId});
        purgeDeletedClients(connection);
    });
}

std::optional<RowChange> readRowChange(qint64 clientId)
{
    QString sql = QStringLiteral("select RowVersion, ChangedBy, ChangedAt from ClientDetails where ClientID = ?");
    QVariantList values{clientId};
    limitToVisibleClients(sql, values);
    RecordSet rs = query(sql, values);
    if (rs.eof())
        return std::nullopt;
    RowChange change;
    change.version = rs.field(QStringLiteral("RowVersion")).toLongLong();
    change.changedBy = rs.text(QStringLiteral("ChangedBy"));
    change.changedAt = QDateTime::fromString(rs.text(QStringLiteral("ChangedAt")), Qt::ISODate);
    return change;
}

QString readCompanyDescription(qint64 clientId)
{
    ConnectionScope connection;
    QString sql = QStringLiteral("select CompanyDescription from ClientDetails where ClientID = ?");
    QVariantList values{clientId};
    limitToVisibleClients(sql, values);
    RecordSet rs = query(sql, values);
    if (rs.eof())
        throw clientGone(clientId);
    return rs.text(QStringLiteral("CompanyDescription"));
}

std::vector<qint64> reassignClients(const std::vector<ShownClient>& clients, const std::optional<qint64>& ownerId)
{
    ConnectionScope connection;
    // Checked once, before any write, so a non-administrator changes nothing.
    if (!readCurrentAccount(connection).administrator)
        throw DbError(DbFailure::Other, QStringLiteral("Only an administrator may give a client another owner. Nothing "
                                                       "was changed."));
    std::vector<qint64> versions;
    runTransaction([&] {
        // runTransaction may rerun the lambda; clearing keeps a retry from doubling the list.
        versions.clear();
        for (const ShownClient& client : clients) {
            changeRow(client.clientId, {QStringLiteral("OwnerID")}, {ownerId ? QVariant(*ownerId) : nullInteger()},
                      client.shownVersion);
            // changeRow matched that shown version and raised it by one, so shown plus one is the
            // row's version now.
            versions.push_back(client.shownVersion + 1);
        }
    });
    return versions;
}

} // namespace data
