#include "data/schema/TableRows.h"

#include "data/engine/Sql.h"
#include "data/schema/Schema.h"

namespace data {

qint64 insertRow(const QString& table, const QStringList& columns, const QVariantList& values)
{
    schema::checkLengths(table, columns, values);
    const schema::Column& key = schema::table(table).columns.front();
    if (key.kind != schema::Kind::AutoId) {
        execute(QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(schema::table(table).name, columns.join(u','),
                         QStringList(columns.size(), QStringLiteral("?")).join(u',')),
                values);
        return 0;
    }
    return insertValues(table, columns, values, key.name);
}

} // namespace data
