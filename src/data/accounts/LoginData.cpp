/*
 * Reads stored accounts for the login check. readLoginRows returns every row and keeps null names
 * and hashes as nullopt. readOwnAccountTypes asks only for the accounts whose name equals the
 * server login the connection is using.
 */
#include "data/accounts/LoginData.h"

#include "data/engine/Connection.h"
#include "data/engine/Sql.h"

namespace data {
namespace {

std::optional<QString> optionalText(const RecordSet& rs, const QString& column)
{
    const QVariant value = rs.field(column);
    // A null value stays nullopt rather than becoming empty text, so a null column can never equal
    // a typed empty name.
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::vector<LoginRow> readLoginRows(const ConnectionScope&)
{
    RecordSet rs = query(QStringLiteral("Select Username, Password, Usertype from logindata"));
    std::vector<LoginRow> rows;
    rows.reserve(static_cast<std::size_t>(rs.rowCount()));
    for (; !rs.eof(); rs.moveNext()) {
        rows.push_back({optionalText(rs, QStringLiteral("Username")), optionalText(rs, QStringLiteral("Password")),
                        rs.text(QStringLiteral("Usertype"))});
    }
    return rows;
}

std::vector<QString> readOwnAccountTypes(const ConnectionScope&)
{
    std::vector<QString> types;
    forEachRow(
        QStringLiteral("select Usertype from logindata where Username = current_user"), {},
        [&types](const RowReader& row) { types.push_back(row.isNull(0) ? QString() : row.value(0).toString()); });
    return types;
}

} // namespace data
