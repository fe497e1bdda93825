#include "data/lists/TeamSettings.h"

#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/TableRows.h"

namespace data {

QString readTeamSetting(const ConnectionScope&, const QString& name, const QString& fallback)
{
    RecordSet rs = query(QStringLiteral("select Value from TeamSettings where Name = ?"), {sqlText(name)});
    if (rs.eof() || rs.isNull(QStringLiteral("Value")))
        return fallback;
    return rs.text(QStringLiteral("Value"));
}

void writeTeamSetting(const ConnectionScope&, const QString& name, const QString& value)
{
    runTransaction([&] {
        if (execute(QStringLiteral("update TeamSettings set Value = ? where Name = ?"),
                    {sqlText(value), sqlText(name)}) == 0)
            insertRow(QStringLiteral("TeamSettings"), {QStringLiteral("Name"), QStringLiteral("Value")},
                      {sqlText(name), sqlText(value)});
    });
}

} // namespace data
