/*
 * Writes one row into a named table of the schema, and turns a value kept as text back into its
 * column's type. insertRow checks the text lengths against the schema before anything is written.
 * It then chooses the write by the kind of the table's first column. typedValue makes one value,
 * or a typed NULL, for each column kind.
 */
#include "data/schema/TableRows.h"

#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/Schema.h"

namespace data {

qint64 insertRow(const QString& table, const QStringList& columns, const QVariantList& values)
{
    // The lengths are checked before any statement runs, so a text that is too long leaves the
    // table untouched.
    schema::checkLengths(table, columns, values);
    // The first column is taken as the key, so every table in the schema must list at least one
    // column. Only an AutoId key has a number to hand back.
    const schema::Column& key = schema::table(table).columns.front();
    if (key.kind != schema::Kind::AutoId) {
        execute(QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(schema::table(table).name, columns.join(u','),
                         QStringList(columns.size(), QStringLiteral("?")).join(u',')),
                values);
        return 0;
    }
    // The key's name goes to insertValues, and its result is returned as the new row's identifier.
    return insertValues(table, columns, values, key.name);
}

QVariant typedValue(const schema::Column& column, const std::optional<QString>& text)
{
    switch (column.kind) {
    case schema::Kind::AutoId:
    case schema::Kind::Integer:
    case schema::Kind::BigInteger:
        // Non-numeric text reads as 0. A missing value stays NULL but typed as a 64-bit integer,
        // so it binds as a null integer rather than an untyped one.
        return text ? QVariant(text->toLongLong()) : QVariant(QMetaType(QMetaType::LongLong));
    case schema::Kind::Date:
        return sqlDate(text ? toDate(*text) : std::nullopt);
    case schema::Kind::Time:
        return sqlTime(text ? toTime(*text) : std::nullopt);
    case schema::Kind::Text:
        break;
    }
    // Text columns and any kind the switch leaves out end here.
    return text ? sqlText(*text) : nullText();
}

} // namespace data
