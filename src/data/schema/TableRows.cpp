#include "data/schema/TableRows.h"

#include "data/engine/Sql.h"
#include "data/schema/Schema.h"

namespace data {

qint64 insertRow(const QString& table, const QStringList& columns, const QVariantList& values)
{
    schema::checkLengths(table, columns, values);
    return insertValues(table, columns, values);
}

} // namespace data
