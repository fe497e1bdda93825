/*
 * Runs a query directly through the SQLite C library that sits under Qt's SQLite driver.
 * nativeHandle takes the sqlite3 pointer from the shared connection's driver, or gives nothing for
 * any other driver. Statement prepares, binds and finalizes one statement, and turns each failing
 * SQLite result into a DbError carrying the library's message. forEachNativeSqliteRow steps
 * through the rows and hands each one over as views of UTF-8 text.
 */
#include "data/NativeSqlite.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Sql.h"

#include <QSqlDriver>
#include <sqlite3.h>
#include <vector>

namespace data {
namespace {

sqlite3* nativeHandle()
{
    const QVariant handle = sharedDatabase().driver()->handle();
    // Qt's SQLite driver hands out its handle as a QVariant whose type name is "sqlite3*". Any
    // other type name means some other driver, and the caller falls back to the generic path.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The QVariant stores the pointer value itself; constData points at that stored pointer.
    return *static_cast<sqlite3* const*>(handle.constData());
}

class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        // The byte length is passed so SQLite does not have to search for a terminator. On failure
        // the constructor throws with the connection's error text.
        if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &m_statement, nullptr) != SQLITE_OK)
            fail();
    }
    // sqlite3_finalize accepts a null statement, so finalizing is harmless even when nothing was
    // prepared.
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value)
    {
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_statement, index);
        } else {
            // Integer-like types are bound as 64-bit integers, so a true bool becomes 1. Doubles
            // stay doubles, and everything else, dates included, is bound as the UTF-8 of
            // toString().
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_statement, index, value.toDouble());
                break;
            default: {
                refuseUnstorableText(value);
                const QByteArray text = value.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes. That copy is required because text
                // is a local that is freed when this block ends.
                rc = sqlite3_bind_text(m_statement, index, text.constData(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            fail();
    }

    sqlite3_stmt* get() const { return m_statement; }
    [[noreturn]] void fail() const { throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db))); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace

bool forEachNativeSqliteRow(const QString& sql, const QVariantList& params,
                            const std::function<void(const Utf8Row&)>& visit)
{
    sqlite3* db = nativeHandle();
    if (!db)
        return false;
    Statement statement(db, sql);
    // SQLite numbers its placeholders from 1, so params.at(0) binds the first "?".
    for (qsizetype i = 0; i < params.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, params.at(i));
    const int columns = sqlite3_column_count(statement.get());
    // One view per column is reused for every row. The views point into SQLite's own buffers,
    // which change at the next step, which is why a row is valid only during its visit.
    std::vector<QByteArrayView> cells(static_cast<std::size_t>(columns));
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // sqlite3_column_text converts numbers to text and returns null for SQL NULL, which
            // becomes a null view. The byte count is read after the text so that it measures the
            // UTF-8 form.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
            cells[static_cast<std::size_t>(c)] =
                text ? QByteArrayView(text, sqlite3_column_bytes(statement.get(), c)) : QByteArrayView();
        }
        visit(Utf8Row{cells.data(), columns});
    }
    // The loop also stops on an error code, so anything other than SQLITE_DONE throws with the
    // library's message, even after some rows were already visited.
    if (rc != SQLITE_DONE)
        statement.fail();
    return true;
}

} // namespace data
