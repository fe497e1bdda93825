/*
 * Merges two client rows and reads the data the merge view shows. readMergeSide builds one select
 * from the expressions in kShownColumns and turns each value into display text. mergeClients
 * checks the request first, then runs one transaction: it bumps the other client's version, copies
 * the picked columns into the kept row with a version check, writes the combined log, keeps the
 * other row aside as a deleted client and deletes it. The order of kShownColumns is shared by
 * mergeableColumns and by the select-list positions readMergeSide reads, so the two always stay in
 * step.
 */
#include "data/clients/ClientMerge.h"

#include "data/accounts/CurrentAccount.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientVisibility.h"
#include "data/clients/DeletedClients.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/Schema.h"

namespace data {
namespace {

// How the merge view reads each mergeable column: by name through a lookup, or as stored.
struct ShownColumn {
    // The ClientDetails column name, used as the field key, as the allowed name in a request and
    // inside the update text.
    const char* column;
    // What the merge view's select reads for that column; it is a joined name for status, city and
    // owner.
    const char* expression;
};

// The array index plus one is the column's position in readMergeSide's select list, because
// position 0 is RowVersion. The same entries form the list refuseUnmergeable checks names against.
constexpr ShownColumn kShownColumns[] = {
    {"ClientName", "ClientDetails.ClientName"},
    {"Company", "ClientDetails.Company"},
    {"Designation", "ClientDetails.Designation"},
    {"Email", "ClientDetails.Email"},
    {"Phone", "ClientDetails.Phone"},
    {"CompanyType", "ClientDetails.CompanyType"},
    {"CompanySize", "ClientDetails.CompanySize"},
    {"CompanyDescription", "ClientDetails.CompanyDescription"},
    {"StatusID", "Status.Status"},
    {"City", "City.CityName"},
    {"FollowUpOn", "ClientDetails.FollowUpOn"},
    {"FollowUpTime", "ClientDetails.FollowUpTime"},
    {"DemoScheduledon", "ClientDetails.DemoScheduledon"},
    {"DemoGivenOn", "ClientDetails.DemoGivenOn"},
    {"ProposalSentOn", "ClientDetails.ProposalSentOn"},
    {"OwnerID", "logindata.Username"},
};

QString shownText(const QString& column, const QVariant& value)
{
    if (value.isNull())
        return {};
    // The kind comes from the ClientDetails column even when the value was read from a joined
    // table, as for StatusID, City and OwnerID.
    const schema::Column& stored = schema::column(QStringLiteral("ClientDetails"), column);
    // Dates and times come out in ISO form (yyyy-MM-dd, HH:mm:ss); a value that does not convert
    // gives the empty text.
    if (stored.kind == schema::Kind::Date) {
        const std::optional<QDate> date = toDate(value);
        return date ? date->toString(Qt::ISODate) : QString();
    }
    if (stored.kind == schema::Kind::Time) {
        const std::optional<QTime> time = toTime(value);
        return time ? time->toString(Qt::ISODate) : QString();
    }
    return value.toString();
}

MissingRowError mergedClientGone(qint64 clientId)
{
    return MissingRowError(QStringLiteral("The client with number %1 is no longer in the database; it may have been "
                                          "deleted in another window or by another user. Nothing was merged.")
                               .arg(clientId));
}

void refuseUnmergeable(const MergeRequest& request, const ConnectionScope& connection)
{
    // Checked before any transaction starts, so a refused request writes nothing.
    if (request.kept.clientId == request.other.clientId)
        throw DbError(DbFailure::Other,
                      QStringLiteral("A client cannot be merged with itself: pick two different clients. Nothing "
                                     "was merged."));
    for (const QString& column : request.columnsFromOther) {
        // takeOverFields pastes these names into SQL text, so only names from mergeableColumns can
        // reach it.
        if (!mergeableColumns().contains(column))
            throw DbError(
                DbFailure::Other,
                QStringLiteral("The field %1 cannot be taken over in a merge. Nothing was merged.").arg(column));
    }
    // Reading the current account is why mergeClients opens its connection before this check.
    if (request.columnsFromOther.contains(QStringLiteral("OwnerID")) && !readCurrentAccount(connection).administrator)
        throw DbError(DbFailure::Other, QStringLiteral("Only an administrator may give a client another owner. Nothing "
                                                       "was merged."));
}

// Locks the other client's row for the rest of the transaction, unless it changed
// since it was shown; its version moves on with this change.
void holdOtherClient(const ShownClient& other)
{
    QString sql = QStringLiteral("update ClientDetails set RowVersion = RowVersion + 1, ChangedBy = ?, ChangedAt = ? "
                                 "where ClientID = ? and RowVersion = ?");
    // The values follow the placeholders: user, stamp, id, then the shown version.
    QVariantList values{sqlText(CurrentUser().userName), stampNow(), other.clientId, other.shownVersion};
    limitToVisibleClients(sql, values);
    // Zero rows means the version moved on, the row is gone, or the row is outside the visibility
    // condition added above.
    if (execute(sql, values) == 0)
        refuseUnchanged(other.clientId);
}

// The picked fields are copied row to row, so each keeps its stored type.
void takeOverFields(const MergeRequest& request)
{
    QStringList assignments;
    QVariantList values;
    // Each picked column gets its own subselect with its own placeholder for the other client's
    // number. With two columns the values are: other, other, date, user, stamp, kept id, kept
    // version.
    for (const QString& column : request.columnsFromOther) {
        assignments
            << QStringLiteral("%1 = (select Other.%1 from ClientDetails Other where Other.ClientID = ?)").arg(column);
        values << request.other.clientId;
    }
    assignments << QStringLiteral("LastModifiedOn = ?") << QStringLiteral("RowVersion = RowVersion + 1")
                << QStringLiteral("ChangedBy = ?") << QStringLiteral("ChangedAt = ?");
    values << sqlDate(request.lastModifiedOn) << sqlText(CurrentUser().userName) << stampNow() << request.kept.clientId
           << request.kept.shownVersion;
    QString sql =
        QStringLiteral("update ClientDetails set %1 where ClientID = ? and RowVersion = ?").arg(assignments.join(u','));
    limitToVisibleClients(sql, values);
    // As in holdOtherClient, a changed or missing kept row updates nothing and is refused, inside
    // the transaction.
    if (execute(sql, values) == 0)
        refuseUnchanged(request.kept.clientId);
}

QString storedLog(qint64 clientId)
{
    // Read after the fields were taken over, inside the same transaction, so it sees the rows as
    // this merge leaves them.
    RecordSet rs = query(QStringLiteral("select Comments from ClientDetails where ClientID = ?"), {clientId});
    if (rs.eof())
        throw mergedClientGone(clientId);
    return rs.text(QStringLiteral("Comments"));
}

void writeLog(qint64 clientId, const QString& log)
{
    const QStringList columns{QStringLiteral("Comments")};
    const QVariantList values{sqlText(log)};
    // The combined log is checked against the column's stored length before it is written.
    schema::checkLengths(QStringLiteral("ClientDetails"), columns, values);
    // There is no version check here: takeOverFields has already moved the kept row's version in
    // this same transaction.
    execute(QStringLiteral("update ClientDetails set Comments = ? where ClientID = ?"), {values.first(), clientId});
}

} // namespace

const QStringList& mergeableColumns()
{
    // Built once, in kShownColumns order, which is the order the merge view shows.
    static const QStringList columns = [] {
        QStringList names;
        for (const ShownColumn& shown : kShownColumns)
            names << QLatin1String(shown.column);
        return names;
    }();
    return columns;
}

MergeSide readMergeSide(const ConnectionScope&, qint64 clientId)
{
    // RowVersion is read at index 0, so each shown column is read at its array index plus one.
    QStringList expressions{QStringLiteral("ClientDetails.RowVersion")};
    for (const ShownColumn& shown : kShownColumns)
        expressions << QLatin1String(shown.expression);
    // Left joins keep a client whose status, city or owner has no matching row; that value then
    // reads as null and shows as the empty text.
    QString sql =
        QStringLiteral("select %1 from ClientDetails left join Status on Status.StatusID = "
                       "ClientDetails.StatusID left join City on City.CityID = ClientDetails.City left join "
                       "logindata on logindata.UserId = ClientDetails.OwnerID where ClientDetails.ClientID = ?")
            .arg(expressions.join(QStringLiteral(", ")));
    QVariantList values{clientId};
    limitToVisibleClients(sql, values);
    MergeSide side;
    bool found = false;
    forEachRow(sql, values, [&](const RowReader& r) {
        found = true;
        side.clientId = clientId;
        side.version = r.value(0).toLongLong();
        int index = 1;
        for (const ShownColumn& shown : kShownColumns) {
            const QString column = QLatin1String(shown.column);
            // A null value becomes an invalid QVariant, which shownText turns into the empty text.
            side.fields.insert(column, shownText(column, r.isNull(index) ? QVariant() : r.value(index)));
            ++index;
        }
    });
    if (!found)
        throw mergedClientGone(clientId);
    return side;
}

ClientWrite mergeClients(const MergeRequest& request, const MergeLogComposer& composeLog)
{
    // The connection is opened before the checks, because refuseUnmergeable reads the current
    // account through it.
    ConnectionScope connection;
    refuseUnmergeable(request, connection);
    ClientWrite written;
    runTransaction([&] {
        // The other client is held first, then the kept one is changed. A refusal from either is
        // thrown inside the transaction, before the delete.
        holdOtherClient(request.other);
        takeOverFields(request);
        // The kept log is read into a variable first, so composeLog gets the logs in (kept, other)
        // order.
        const QString keptLog = storedLog(request.kept.clientId);
        written.log = composeLog(keptLog, storedLog(request.other.clientId));
        writeLog(request.kept.clientId, written.log);
        written.versionBefore = request.kept.shownVersion;
        // Only takeOverFields moved the kept row's version, by exactly one; writeLog leaves it
        // alone.
        written.version = request.kept.shownVersion + 1;
        // holdOtherClient raised the other row's version by one, so the row is kept aside with
        // shownVersion + 1.
        keepDeletedClientAside(connection, request.other.clientId, request.other.shownVersion + 1);
        execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {request.other.clientId});
        purgeDeletedClients(connection);
    });
    return written;
}

} // namespace data
