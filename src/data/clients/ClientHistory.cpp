#include "data/clients/ClientHistory.h"

#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/Schema.h"

namespace data {
namespace {

const QString kClients = QStringLiteral("ClientDetails");

// The columns that name a row of another table, which may have been removed since.
struct Reference {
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

std::optional<QString> optionalText(const RowReader& r, int index)
{
    if (r.isNull(index))
        return std::nullopt;
    return r.value(index).toString();
}

// The stored text as the column's own type, for a write that both engines take.
QVariant typedValue(const schema::Column& column, const std::optional<QString>& text)
{
    switch (column.kind) {
    case schema::Kind::AutoId:
    case schema::Kind::Integer:
    case schema::Kind::BigInteger:
        return text ? QVariant(text->toLongLong()) : QVariant(QMetaType(QMetaType::LongLong));
    case schema::Kind::Date:
        return sqlDate(text ? toDate(*text) : std::nullopt);
    case schema::Kind::Time:
        return sqlTime(text ? toTime(*text) : std::nullopt);
    case schema::Kind::Text:
        break;
    }
    return text ? sqlText(*text) : nullText();
}

void refuseRemovedReference(const QString& column, const QVariant& value)
{
    if (value.isNull())
        return;
    for (const Reference& reference : kReferences) {
        if (column.compare(QLatin1String(reference.column), Qt::CaseInsensitive) != 0)
            continue;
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
    if (!found)
        throw MissingRowError(QStringLiteral("That change is no longer in the client's history. Nothing was changed."));
    return recorded;
}

} // namespace

std::vector<HistoryEntry> readClientHistory(const ConnectionScope&, qint64 clientId)
{
    std::vector<HistoryEntry> entries;
    forEachRow(QStringLiteral("select HistoryID, ClientID, ColumnName, OldValue, NewValue, ChangedBy, ChangedAt "
                              "from ClientHistory where ClientID = ? order by ChangedAt desc, HistoryID desc"),
               {clientId}, [&](const RowReader& r) {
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
        const schema::Column& column = schema::column(kClients, recorded.column);
        const QVariant value = typedValue(column, recorded.oldValue);
        schema::checkLengths(kClients, {column.name}, {value});
        refuseRemovedReference(column.name, value);
        const QString sql = QStringLiteral("update ClientDetails set %1 = ?, RowVersion = RowVersion + 1, "
                                           "ChangedBy = ?, ChangedAt = ? where ClientID = ? and RowVersion = ?")
                                .arg(column.name);
        if (execute(sql, {value, sqlText(CurrentUser().userName), stampNow(), recorded.clientId, shownVersion}) == 0)
            refuseUnchanged(recorded.clientId);
        written.versionBefore = shownVersion;
        written.version = shownVersion + 1;
    });
    return written;
}

} // namespace data
