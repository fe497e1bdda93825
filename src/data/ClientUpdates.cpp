/*
 * Writes client changes, each inside a connection that ConnectionScope opens and closes and a
 * Transaction that rolls back unless committed. updateClientDetails and addInteraction build
 * matching column and value lists. writeWithLog then runs the update first and reads and rewrites
 * the Comments log in the same transaction. A missing client is reported as MissingRowError,
 * thrown before any commit, so nothing is kept.
 */
#include "data/ClientUpdates.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/Values.h"

#include <QStringList>

namespace data {
namespace {

// This builds the error without throwing it, and each caller throws the result.
MissingRowError clientGone(qint64 clientId)
{
    return MissingRowError(QStringLiteral("The client with number %1 is no longer in the database; it may have been "
                                          "deleted in another window or by another user.")
                               .arg(clientId));
}

// One "set" statement for the columns given, in their order.
void updateColumns(qint64 clientId, const QStringList& columns, QVariantList values)
{
    // The lengths are checked before the identifier is appended, so columns and values still pair
    // one to one.
    schema::checkLengths(QStringLiteral("ClientDetails"), columns, values);
    QStringList assignments;
    for (const QString& column : columns)
        assignments << column + QStringLiteral(" = ?");
    // The identifier goes last to match the trailing placeholder.
    values << clientId;
    execute(QStringLiteral("update ClientDetails set %1 where ClientID = ?").arg(assignments.join(u',')), values);
}

// Reads the stored log after this transaction's first write, so no other writer
// can slip a block in between the read and the write.
QString storedLog(qint64 clientId)
{
    RecordSet rs = query(QStringLiteral("select Comments from ClientDetails where ClientID = ?"), {clientId});
    // This is where a missing client is detected during writeWithLog, because the earlier update
    // does not check whether a row exists.
    if (rs.eof())
        throw clientGone(clientId);
    return rs.text(QStringLiteral("Comments"));
}

QString rewriteLog(qint64 clientId, const LogComposer& composeLog)
{
    const QString stored = storedLog(clientId);
    // Without a composer, the stored log is returned and nothing more is written.
    if (!composeLog)
        return stored;
    const QString log = composeLog(stored);
    // A second update is issued only when the composer changed the text.
    if (log != stored)
        updateColumns(clientId, {QStringLiteral("Comments")}, {sqlText(log)});
    return log;
}

void appendFollowUp(QStringList& columns, QVariantList& values, const std::optional<QDate>& followUpOn,
                    const std::optional<QTime>& followUpTime)
{
    // The date and the time are each added only when present, so an absent one keeps its stored
    // value.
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
// the log is read under the write lock.
QString writeWithLog(qint64 clientId, const QStringList& columns, const QVariantList& values,
                     const LogComposer& composeLog)
{
    // The transaction is declared after the connection scope, so on an exception it rolls back
    // before the connection closes.
    ConnectionScope connection;
    Transaction transaction;
    updateColumns(clientId, columns, values);
    const QString log = rewriteLog(clientId, composeLog);
    transaction.commit();
    return log;
}

} // namespace

QString updateClientDetails(const ClientDetailsUpdate& update, const LogComposer& composeLog)
{
    // Columns and values are paired by position, so the two lists must keep the same order.
    QStringList columns{QStringLiteral("ClientName"),  QStringLiteral("StatusID"),    QStringLiteral("City"),
                        QStringLiteral("Email"),       QStringLiteral("Phone"),       QStringLiteral("Company"),
                        QStringLiteral("CompanyType"), QStringLiteral("CompanySize"), QStringLiteral("Designation")};
    QVariantList values{sqlText(update.clientName),
                        update.statusId,
                        update.cityId,
                        sqlText(update.email),
                        sqlText(update.phone),
                        sqlText(update.company),
                        sqlText(update.companyType),
                        sqlText(update.companySize),
                        sqlText(update.designation)};
    // The lists grow from 9 entries, plus 0 to 2 follow-up entries, plus the last 2, with names
    // and values added together.
    appendFollowUp(columns, values, update.followUpOn, update.followUpTime);
    columns << QStringLiteral("LastModifiedOn") << QStringLiteral("CompanyDescription");
    values << sqlDate(update.lastModifiedOn) << sqlText(update.companyDescription);

    return writeWithLog(update.clientId, columns, values, composeLog);
}

QString addInteraction(const InteractionUpdate& update, const LogComposer& composeLog)
{
    QStringList columns;
    QVariantList values;
    // A recorded contact writes only the follow-up, the status and the modification date, which is
    // 2 to 4 columns.
    appendFollowUp(columns, values, update.followUpOn, update.followUpTime);
    columns << QStringLiteral("StatusID") << QStringLiteral("LastModifiedOn");
    values << update.statusId << sqlDate(update.lastModifiedOn);

    return writeWithLog(update.clientId, columns, values, composeLog);
}

void deleteClient(qint64 clientId)
{
    ConnectionScope connection;
    Transaction transaction;
    // Zero deleted rows means the client is gone. The throw comes before the commit, so the
    // transaction rolls back.
    if (execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {clientId}) == 0)
        throw clientGone(clientId);
    transaction.commit();
}

QString readCompanyDescription(qint64 clientId)
{
    // This is a read only, so it opens its own connection but no transaction.
    ConnectionScope connection;
    RecordSet rs = query(QStringLiteral("select CompanyDescription from ClientDetails where ClientID = ?"), {clientId});
    if (rs.eof())
        throw clientGone(clientId);
    return rs.text(QStringLiteral("CompanyDescription"));
}

} // namespace data
