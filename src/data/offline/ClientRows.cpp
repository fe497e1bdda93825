/*
 * Moves client rows from the server into the local SQLite copy. Rows travel as UTF-8 text cells in
 * schema column order: forEachServerRow streams them from the server, and CopyClientWriter decides
 * for each row whether to skip it, insert it, or update only the changed columns. The writer
 * prepares its lookup and insert statements once and resets them after each use. Update statements
 * are prepared on first need for each set of changed columns and then kept.
 */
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
    // Dates and times are formatted on the server so they arrive in the copy's text form. Numbers
    // and text pass through as the bare column name.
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

// These kinds are bound as 64-bit integers rather than text when written to the copy.
bool isNumber(const schema::Column& column)
{
    return column.kind == schema::Kind::AutoId || column.kind == schema::Kind::Integer ||
           column.kind == schema::Kind::BigInteger;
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
        // The match ignores case, as SQL names do. When no column matches, the result is -1.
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
        // A view with no data pointer stands for null. An empty text has a pointer and stays an
        // empty string.
        if (cell.data() == nullptr)
            texts.emplace_back(std::nullopt);
        else
            texts.emplace_back(QString::fromUtf8(cell));
    }
    return texts;
}

void forEachServerRow(const QString& sql, const QVariantList& params, int columns,
                      const std::function<void(const Utf8Row&)>& visit)
{
    // When the native path does not take the statement, the generic driver path below runs
    // instead.
    if (forEachNativePostgresRow(sql, params, visit))
        return;
    // texts owns the bytes the views point into. Both vectors are reused for every row, so a row's
    // views hold only while visit runs.
    std::vector<QByteArray> texts(static_cast<std::size_t>(columns));
    std::vector<QByteArrayView> cells(static_cast<std::size_t>(columns));
    forEachRow(sql, params, [&](const RowReader& r) {
        for (int i = 0; i < columns; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (r.isNull(i)) {
                // A null cell is marked as a default view with no data. A text left from an
                // earlier row is simply not pointed at.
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
    // The difference mask is a quint64 with one bit per column, so more than 64 columns cannot be
    // tracked.
    if (clientColumns().size() > 64)
        throw DbError(QStringLiteral("The clients have more columns than the local copy can compare."));
    QStringList marks;
    for (std::size_t i = 0; i < clientColumns().size(); ++i)
        marks << QStringLiteral("?");
    // m_pending finds unsent local changes, m_stored reads the copy's row, and m_insert adds a new
    // client. Each takes the ClientID, bound from cell 0.
    m_pending = prepare(QStringLiteral("SELECT 1 FROM SyncOutbox WHERE ClientID = ?"));
    m_stored = prepare(QStringLiteral("SELECT %1 FROM ClientDetails WHERE ClientID = ?").arg(plainClientColumns()));
    m_insert = prepare(QStringLiteral("INSERT INTO ClientDetails (%1) VALUES (%2)")
                           .arg(plainClientColumns(), marks.join(QStringLiteral(", "))));
}

CopyClientWriter::~CopyClientWriter()
{
    // Finalizing a statement that is still null is harmless, so a constructor that failed partway
    // leaves nothing to guard against.
    for (sqlite3_stmt* statement : {m_pending, m_stored, m_insert})
        sqlite3_finalize(statement);
    for (const auto& [columns, statement] : m_updates)
        sqlite3_finalize(statement);
}

sqlite3_stmt* CopyClientWriter::prepare(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_copy, text.constData(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK)
        failOnCopy(m_copy);
    return statement;
}

// index is the statement's 1-based parameter, and column is the row's cell.
void CopyClientWriter::bind(sqlite3_stmt* statement, int index, int column, const Utf8Row& row)
{
    const QByteArrayView cell = row.cells[column];
    int rc = SQLITE_OK;
    if (cell.data() == nullptr)
        rc = sqlite3_bind_null(statement, index);
    else if (isNumber(clientColumns()[static_cast<std::size_t>(column)]))
        rc = sqlite3_bind_int64(statement, index, QByteArray(cell.data(), cell.size()).toLongLong());
    else
        rc = sqlite3_bind_text(statement, index, cell.data(), static_cast<int>(cell.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        failOnCopy(m_copy);
}

void CopyClientWriter::step(sqlite3_stmt* statement)
{
    const int rc = sqlite3_step(statement);
    // The statement is reset right after the step, so it is ready for the next row even when this
    // step failed.
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        failOnCopy(m_copy);
}

// Column 0, the ClientID, is bound to the lookup and never compared, so bit 0 is never set.
// SQLITE_DONE on the first step means the copy has no such client.
std::optional<quint64> CopyClientWriter::differences(const Utf8Row& row)
{
    sqlite3_reset(m_stored);
    bind(m_stored, 1, 0, row);
    const int rc = sqlite3_step(m_stored);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stored);
        return std::nullopt;
    }
    if (rc != SQLITE_ROW)
        failOnCopy(m_copy);
    quint64 differ = 0;
    for (int i = 1; i < row.count; ++i) {
        const QByteArrayView cell = row.cells[i];
        const bool storedNull = sqlite3_column_type(m_stored, i) == SQLITE_NULL;
        // The stored value is read as text, and SQLite renders an integer as decimal. A stored 42
        // therefore compares equal to the server's "42".
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stored, i));
        const QByteArrayView stored(text, text ? sqlite3_column_bytes(m_stored, i) : 0);
        // Null on both sides counts as the same. A null against an empty text differs, and so does
        // text against null.
        const bool same = cell.data() == nullptr ? storedNull : !storedNull && stored == cell;
        if (!same)
            differ |= quint64(1) << i;
    }
    sqlite3_reset(m_stored);
    return differ;
}

sqlite3_stmt* CopyClientWriter::updateOf(quint64 columns)
{
    // The cache is a linear list keyed by the exact mask, so each distinct combination of changed
    // columns is prepared once.
    for (const auto& [set, statement] : m_updates) {
        if (set == columns)
            return statement;
    }
    QStringList assignments;
    // For example, a mask with bits 2 and 5 set gives "UPDATE ClientDetails SET <column 2> = ?,
    // <column 5> = ? WHERE ClientID = ?".
    for (std::size_t i = 1; i < clientColumns().size(); ++i) {
        if (columns & (quint64(1) << i))
            assignments << clientColumns()[i].name + QStringLiteral(" = ?");
    }
    sqlite3_stmt* statement = prepare(
        QStringLiteral("UPDATE ClientDetails SET %1 WHERE ClientID = ?").arg(assignments.join(QStringLiteral(", "))));
    m_updates.emplace_back(columns, statement);
    return statement;
}

bool CopyClientWriter::write(const Utf8Row& row)
{
    sqlite3_reset(m_pending);
    bind(m_pending, 1, 0, row);
    const int pending = sqlite3_step(m_pending);
    sqlite3_reset(m_pending);
    // The client has an outbox entry, meaning local changes not yet sent, so the server's row is
    // not written and false is returned.
    if (pending == SQLITE_ROW)
        return false;
    if (pending != SQLITE_DONE)
        failOnCopy(m_copy);
    const std::optional<quint64> differ = differences(row);
    if (!differ) {
        for (int i = 0; i < row.count; ++i)
            bind(m_insert, i + 1, i, row);
        step(m_insert);
        return true;
    }
    // The client is stored and every compared column is equal, so nothing is written.
    if (*differ == 0)
        return false;
    sqlite3_stmt* update = updateOf(*differ);
    int index = 0;
    // The parameters are bound in the same ascending column order as updateOf's assignments. The
    // key goes last, for the WHERE clause.
    for (int i = 1; i < row.count; ++i) {
        if (*differ & (quint64(1) << i))
            bind(update, ++index, i, row);
    }
    bind(update, ++index, 0, row);
    step(update);
    return true;
}

} // namespace data::offline
