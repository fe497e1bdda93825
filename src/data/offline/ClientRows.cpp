#include "data/offline/ClientRows.h"

#include "data/engine/DbError.h"
#include "data/engine/NativePostgres.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"

#include <sqlite3.h>

namespace data::offline {
namespace {

QString serverExpression(const schema::Column& column)
{
    switch (column.kind) {
    case schema::Kind::Date:
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(column.name);
    case schema::Kind::Time:
        return QStringLiteral("to_char(%1, 'HH24:MI:SS')").arg(column.name);
    case schema::Kind::AutoId:
    case schema::Kind::Integer:
    case schema::Kind::BigInteger:
    case schema::Kind::Text:
        break;
    }
    return column.name;
}

bool isNumber(const schema::Column& column)
{
    return column.kind == schema::Kind::AutoId || column.kind == schema::Kind::Integer ||
           column.kind == schema::Kind::BigInteger;
}

QString upsertStatement()
{
    QStringList names;
    QStringList marks;
    QStringList updates;
    int n = 0;
    for (const schema::Column& column : clientColumns()) {
        names << column.name;
        marks << QStringLiteral("?%1").arg(++n);
        if (n > 1)
            updates << QStringLiteral("%1 = excluded.%1").arg(column.name);
    }
    return QStringLiteral("INSERT INTO ClientDetails (%1) SELECT %2 WHERE NOT EXISTS (SELECT 1 FROM SyncOutbox WHERE "
                          "ClientID = ?1) ON CONFLICT (ClientID) DO UPDATE SET %3")
        .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), updates.join(QStringLiteral(", ")));
}

[[noreturn]] void failOnCopy(sqlite3* copy)
{
    throw DbError(
        QStringLiteral("The local copy could not be written: %1").arg(QString::fromUtf8(sqlite3_errmsg(copy))));
}

} // namespace

const std::vector<schema::Column>& clientColumns()
{
    return schema::table(QStringLiteral("ClientDetails")).columns;
}

int clientColumnIndex(const QString& name)
{
    const auto& columns = clientColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QString serverClientColumns()
{
    QStringList expressions;
    for (const schema::Column& column : clientColumns())
        expressions << serverExpression(column);
    return expressions.join(QStringLiteral(", "));
}

QString plainClientColumns()
{
    QStringList names;
    for (const schema::Column& column : clientColumns())
        names << column.name;
    return names.join(QStringLiteral(", "));
}

RowTexts rowTexts(const Utf8Row& row)
{
    RowTexts texts;
    texts.reserve(static_cast<std::size_t>(row.count));
    for (int i = 0; i < row.count; ++i) {
        const QByteArrayView cell = row.cells[i];
        if (cell.data() == nullptr)
            texts.emplace_back(std::nullopt);
        else
            texts.emplace_back(QString::fromUtf8(cell));
    }
    return texts;
}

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

void forEachServerRow(const QString& sql, const QVariantList& params, int columns,
                      const std::function<void(const Utf8Row&)>& visit)
{
    if (forEachNativePostgresRow(sql, params, visit))
        return;
    std::vector<QByteArray> texts(static_cast<std::size_t>(columns));
    std::vector<QByteArrayView> cells(static_cast<std::size_t>(columns));
    forEachRow(sql, params, [&](const RowReader& r) {
        for (int i = 0; i < columns; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (r.isNull(i)) {
                cells[at] = QByteArrayView();
                continue;
            }
            texts[at] = r.value(i).toString().toUtf8();
            cells[at] = QByteArrayView(texts[at].constData(), texts[at].size());
        }
        visit(Utf8Row{cells.data(), columns});
    });
}

CopyClientWriter::CopyClientWriter(sqlite3* copy) : m_copy(copy)
{
    const QByteArray sql = upsertStatement().toUtf8();
    if (sqlite3_prepare_v2(copy, sql.constData(), static_cast<int>(sql.size()), &m_statement, nullptr) != SQLITE_OK)
        failOnCopy(copy);
}

CopyClientWriter::~CopyClientWriter()
{
    sqlite3_finalize(m_statement);
}

bool CopyClientWriter::write(const Utf8Row& row)
{
    const auto& columns = clientColumns();
    sqlite3_reset(m_statement);
    for (int i = 0; i < row.count && i < static_cast<int>(columns.size()); ++i) {
        const QByteArrayView cell = row.cells[i];
        int rc = SQLITE_OK;
        if (cell.data() == nullptr)
            rc = sqlite3_bind_null(m_statement, i + 1);
        else if (isNumber(columns[static_cast<std::size_t>(i)]))
            rc = sqlite3_bind_int64(m_statement, i + 1, QByteArray(cell.data(), cell.size()).toLongLong());
        else
            rc = sqlite3_bind_text(m_statement, i + 1, cell.data(), static_cast<int>(cell.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            failOnCopy(m_copy);
    }
    if (sqlite3_step(m_statement) != SQLITE_DONE)
        failOnCopy(m_copy);
    return sqlite3_changes(m_copy) > 0;
}

} // namespace data::offline
