#include "data/schema/RepeatedNames.h"

#include "data/engine/DbError.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"

#include <QSqlError>
#include <QSqlQuery>
#include <utility>
#include <vector>

namespace data {
namespace {

// A column whose values a unique index will guard, optionally only within the rows
// that share a scope (the cities of one country).
struct GuardedName {
    QString table;
    QString key;
    QString column;
    QString scope; // empty: unique over the whole table
    bool ignoresCase = false;
    QString caption;
};

// Every name column a unique index of the schema guards: its last key is the name
// (in lower case where the index ignores letter case), a key before it the scope.
std::vector<GuardedName> guardedNames()
{
    std::vector<GuardedName> names;
    for (const schema::Index& index : schema::indexes()) {
        if (index.kind != schema::IndexKind::Unique || index.keys.isEmpty())
            continue;
        GuardedName name;
        name.table = index.table;
        name.column = index.keys.last();
        if (name.column.startsWith(QLatin1String("lower(")) && name.column.endsWith(u')')) {
            name.column = name.column.mid(6).chopped(1);
            name.ignoresCase = true;
        }
        name.scope = index.keys.size() > 1 ? index.keys.first() : QString();
        for (const schema::Column& column : schema::table(index.table).columns) {
            if (column.kind == schema::Kind::AutoId)
                name.key = column.name;
        }
        // A table without numbered rows (the team's settings) came with its index.
        if (name.key.isEmpty())
            continue;
        name.caption = schema::column(index.table, name.column).caption;
        names.push_back(name);
    }
    return names;
}

// The name as the unique index compares it, applied to a column or a "?".
QString compared(const GuardedName& name, const QString& operand)
{
    return name.ignoresCase ? QStringLiteral("lower(%1)").arg(operand) : operand;
}

QString sameNameCondition(const GuardedName& name)
{
    QString condition = QStringLiteral("%1 = %2").arg(compared(name, name.column), compared(name, QStringLiteral("?")));
    if (!name.scope.isEmpty())
        condition = QStringLiteral("%1 = ? and ").arg(name.scope) + condition;
    return condition;
}

std::vector<QVariantList> readRows(QSqlDatabase& db, const QString& sql, const QVariantList& values, int fields)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ran = q.prepare(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    ran = ran && q.exec();
    if (!ran)
        throw DbError(QStringLiteral("%1 (%2)").arg(q.lastError().text(), sql));
    std::vector<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < fields; ++i)
            row << q.value(i);
        rows.push_back(row);
    }
    return rows;
}

// The first `count` characters as the server counts them, never half a letter.
QString firstCharacters(const QString& text, int count)
{
    qsizetype end = 0;
    for (int taken = 0; end < text.size() && taken < count; ++taken)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

QString numbered(const QString& original, int number, int maxLength)
{
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    if (maxLength <= 0)
        return original + suffix;
    return firstCharacters(original, maxLength - static_cast<int>(schema::characterCount(suffix))) + suffix;
}

bool isTaken(QSqlDatabase& db, const GuardedName& name, const QVariant& scope, const QString& candidate)
{
    QVariantList values;
    if (!name.scope.isEmpty())
        values << scope;
    values << candidate;
    const QString sql = QStringLiteral("select count(*) from %1 where %2").arg(name.table, sameNameCondition(name));
    return queryValue(db, sql, values).toLongLong() > 0;
}

// Renames every row of one repeat but the first (by key) to a free numbered name.
void renameRepeat(QSqlDatabase& db, const GuardedName& name, const QVariant& scope, const QVariant& compareKey,
                  QStringList& renamed)
{
    QVariantList values;
    if (!name.scope.isEmpty())
        values << scope;
    values << compareKey;
    // The key was read in the form the index compares, which that form leaves as it is.
    const std::vector<QVariantList> rows =
        readRows(db,
                 QStringLiteral("select %1, %2 from %3 where %4 order by %1")
                     .arg(name.key, name.column, name.table, sameNameCondition(name)),
                 values, 2);
    const int maxLength = schema::maxLength(name.table, name.column);
    int number = 2;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const QString original = rows[i].at(1).toString();
        QString candidate = numbered(original, number, maxLength);
        while (isTaken(db, name, scope, candidate))
            candidate = numbered(original, ++number, maxLength);
        ++number;
        runStatement(db, QStringLiteral("update %1 set %2 = ? where %3 = ?").arg(name.table, name.column, name.key),
                     {candidate, rows[i].at(0)});
        renamed << QStringLiteral("The %1 \"%2\" was stored more than once; the later one is now \"%3\".")
                       .arg(name.caption, original, candidate);
    }
}

void renameRepeats(QSqlDatabase& db, const GuardedName& name, QStringList& renamed)
{
    const QString scopeField = name.scope.isEmpty() ? QStringLiteral("0") : name.scope;
    const QString grouping = name.scope.isEmpty() ? compared(name, name.column)
                                                  : name.scope + QStringLiteral(", ") + compared(name, name.column);
    const std::vector<QVariantList> repeats =
        readRows(db,
                 QStringLiteral("select %1, %2 from %3 where %4 is not null group by %5 having count(*) > 1")
                     .arg(scopeField, compared(name, name.column), name.table, name.column, grouping),
                 {}, 2);
    for (const QVariantList& repeat : repeats)
        renameRepeat(db, name, repeat.at(0), repeat.at(1), renamed);
}

} // namespace

QStringList renameRepeatedNames(QSqlDatabase& db)
{
    QStringList renamed;
    for (const GuardedName& name : guardedNames())
        renameRepeats(db, name, renamed);
    return renamed;
}

} // namespace data
