/*
 * Reads the recorded field-by-field changes of one client and puts an old value back as a new,
 * versioned update. On any engine but PostgreSQL, reading first checks visibility by counting the
 * client in ClientDetails or DeletedClients under the visible-clients filter. On PostgreSQL the
 * server's policies filter the history rows themselves. Restoring runs in one transaction on its
 * own connection scope. It fetches the history row, turns the stored text back into the column's
 * type, checks its length and that any status, city or account it names still exists. It then
 * updates the client only while RowVersion still equals the version the caller showed.
 */
#include "data/clients/ClientHistory.h"

#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/Schema.h"
#include "data/schema/TableRows.h"

namespace data {
namespace {

const QString kClients = QStringLiteral("ClientDetails");

// The columns that name a row of another table, which may have been removed since.
struct Reference {
    // The ClientDetails column that holds the reference, matched against the schema's column name
    // without regard to case. The other fields give the table and key it points into, and the word
    // used in the refusal message.
    const char* column;
    const char* table;
    const char* key;
    const char* caption;
};
constexpr Reference kReferences[] = {
    {"StatusID", "Status", "StatusID", "status"},
    {"City", "City", "CityID", "city"},
    {"OwnerID", "logindata", "UserId", "user account"},
};

// Keeps SQL null apart from empty text. A field that had no value comes back as nothing rather
// than as an empty string.
std::optional<QString> optionalText(const RowReader& r, int index)
{
    if (r.isNull(index))
        return std::nullopt;
    return r.value(index).toString();
}

void refuseRemovedReference(const QString& column, const QVariant& value)
{
    // A null value names no row and always passes. A column not listed in kReferences is never
    // checked at all.
    if (value.isNull())
        return;
    for (const Reference& reference : kReferences) {
        if (column.compare(QLatin1String(reference.column), Qt::CaseInsensitive) != 0)
            continue;
        // Table and key come from kReferences, never from the history row, so only the value is
        // bound. For example, restoring City = 7 counts rows in City where CityID = 7, and a count
        // of 0 refuses the restore.
        if (count(QStringLiteral("select count(*) from %1 where %2 = ?")
                      .arg(QLatin1String(reference.table), QLatin1String(reference.key)),
                  {value}) == 0)
            throw RemovedValueError(QStringLiteral("The %1 this value names has been removed since it was recorded, "
                                                   "so it cannot be put back. Nothing was changed.")
                                        .arg(QLatin1String(reference.caption)));
    }
}

struct RecordedValue {
    qint64 clientId = 0;
    QString column;
    std::optional<QString> oldValue;
};

RecordedValue readRecordedValue(qint64 historyId)
{
    RecordedValue recorded;
    bool found = false;
    forEachRow(QStringLiteral("select ClientID, ColumnName, OldValue from ClientHistory where HistoryID = ?"),
               {historyId}, [&](const RowReader& r) {
                   recorded = {r.value(0).toLongLong(), r.value(1).toString(), optionalText(r, 2)};
                   found = true;
               });
    // No matching history row raises MissingRowError before anything is written.
    if (!found)
        throw MissingRowError(QStringLiteral("That change is no longer in the client's history. Nothing was changed."));
    return recorded;
}

// Whether the account may see the client, living or deleted. A server answers that
// itself, by its policies on the history.
bool mayReadHistoryOf(qint64 clientId)
{
    // A client is readable if the filtered count finds it in either the living or the deleted
    // table; the loop stops at the first hit.
    for (const QString& table : {QStringLiteral("ClientDetails"), QStringLiteral("DeletedClients")}) {
        QString sql = QStringLiteral("select count(*) from %1 where ClientID = ?").arg(table);
        QVariantList values{clientId};
        limitToVisibleClients(sql, values, true, table);
        if (count(sql, values) > 0)
            return true;
    }
    return false;
}

} // namespace

std::vector<HistoryEntry> readClientHistory(const ConnectionScope&, qint64 clientId)
{
    std::vector<HistoryEntry> entries;
    // An invisible client yields an empty list, not an error. PostgreSQL skips the check because
    // its row policies already hide what the account may not read.
    if (currentDialect().engine() != Engine::PostgreSQL && !mayReadHistoryOf(clientId))
        return entries;
    // Newest first. HistoryID breaks ties between changes stamped at the same moment.
    forEachRow(QStringLiteral("select HistoryID, ClientID, ColumnName, OldValue, NewValue, ChangedBy, ChangedAt "
                              "from ClientHistory where ClientID = ? order by ChangedAt desc, HistoryID desc"),
               {clientId}, [&](const RowReader& r) {
                   // ChangedAt is parsed as ISO text; a null or unparsable stamp gives an invalid
                   // QDateTime.
                   entries.push_back({r.value(0).toLongLong(), r.value(1).toLongLong(), r.value(2).toString(),
                                      optionalText(r, 3), optionalText(r, 4), r.value(5).toString(),
                                      QDateTime::fromString(r.value(6).toString(), Qt::ISODate)});
               });
    return entries;
}

ClientWrite restoreHistoryValue(qint64 historyId, qint64 shownVersion)
{
    ConnectionScope connection;
    ClientWrite written;
    runTransaction([&] {
        const RecordedValue recorded = readRecordedValue(historyId);
        // The column name spliced into the update below comes from the schema's entry, not
        // straight from the history text.
        const schema::Column& column = schema::column(kClients, recorded.column);
        const QVariant value = typedValue(column, recorded.oldValue);
        schema::checkLengths(kClients, {column.name}, {value});
        refuseRemovedReference(column.name, value);
        // RowVersion in the where clause makes a save by another desk since shownVersion match no
        // row. The same update bumps RowVersion and stamps ChangedBy and ChangedAt, so the restore
        // counts as a change of its own.
        QString sql = QStringLiteral("update ClientDetails set %1 = ?, RowVersion = RowVersion + 1, "
                                     "ChangedBy = ?, ChangedAt = ? where ClientID = ? and RowVersion = ?")
                          .arg(column.name);
        QVariantList values{value, sqlText(CurrentUser().userName), stampNow(), recorded.clientId, shownVersion};
        // Adds the visibility filter and its values to the update, so a client hidden from the
        // account matches no row.
        limitToVisibleClients(sql, values);
        // Zero rows means the client changed, vanished or is hidden; refuseUnchanged is handed the
        // client to report which.
        if (execute(sql, values) == 0)
            refuseUnchanged(recorded.clientId);
        // Example: with shownVersion 4, the update moves RowVersion from 4 to 5, and the result
        // reports versionBefore 4 and version 5.
        written.versionBefore = shownVersion;
        written.version = shownVersion + 1;
    });
    return written;
}

} // namespace data
