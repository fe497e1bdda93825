/*
 * Runs statements straight through SQLite's C interface, either on the sqlite3 handle behind Qt's
 * shared connection or on a separate read-only handle that a SqliteReader opens. Both paths
 * prepare through Statement, which binds values by position and finalizes on destruction. Both
 * then hand rows to stepRows, whose cell views point into SQLite's own buffers. SqliteReader
 * installs a progress handler only for the length of one read, so the caller's keepGoing can
 * interrupt the engine mid-statement.
 */
#include "data/engine/NativeSqlite.h"

#include "data/engine/Connection.h"
#include "data/engine/DataSource.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"

#include <QSqlDriver>
#include <sqlite3.h>
#include <vector>

namespace data {
namespace {

// Qt's SQLite driver exposes its handle as a QVariant holding a sqlite3*; the type-name check
// keeps any other driver's handle from being dereferenced, and returns nullptr, which callers
// treat as "not SQLite".
sqlite3* sharedSqliteDatabase()
{
    const QVariant handle = sharedDatabase().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Owns one prepared statement; any failed step throws DbError carrying the connection's latest
// message.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        // The byte length is passed explicitly; with no tail pointer, only the first statement in
        // the text is compiled.
        if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &m_statement, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Index counts from 1 as SQLite does. A null QVariant binds NULL whatever its type; the
    // integral types and Bool bind as 64-bit integers (true is 1); Double binds as a real;
    // everything else binds as UTF-8 text.
    void bind(int index, const QVariant& value)
    {
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_statement, index);
        } else {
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
                // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because text is destroyed
                // at the end of this block.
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

// Steps a prepared statement to its end, handing over each row. Returns the last step
// result (SQLITE_DONE when every row was read).
int stepRows(Statement& statement, const std::function<void(const Utf8Row&)>& visit)
{
    // One views vector is sized once and refilled for every row.
    const int columns = sqlite3_column_count(statement.get());
    std::vector<QByteArrayView> cells(static_cast<std::size_t>(columns));
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // sqlite3_column_text converts any value to text and gives nullptr for NULL;
            // column_bytes is asked afterwards, so it measures that converted text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
            cells[static_cast<std::size_t>(c)] =
                text ? QByteArrayView(text, sqlite3_column_bytes(statement.get(), c)) : QByteArrayView();
        }
        // The views stay valid only until the next sqlite3_step, which is why a row lives only
        // during the visit.
        visit(Utf8Row{cells.data(), columns});
    }
    return rc;
}

void bindAll(Statement& statement, const QVariantList& params)
{
    for (qsizetype i = 0; i < params.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, params.at(i));
}

// SQLite's progress callback: a nonzero return interrupts the running statement, so keepGoing
// returning false becomes 1.
int askToGoOn(void* keepGoing)
{
    return (*static_cast<const std::function<bool()>*>(keepGoing))() ? 0 : 1;
}

// Engine steps between two questions to keepGoing: a fraction of a millisecond.
constexpr int kStepsBetweenQuestions = 20000;

} // namespace

// No progress handler is installed here, so a read on the shared connection cannot be stopped
// midway; any ending other than SQLITE_DONE throws.
bool forEachNativeSqliteRow(const QString& sql, const QVariantList& params,
                            const std::function<void(const Utf8Row&)>& visit)
{
    sqlite3* db = sharedSqliteDatabase();
    if (!db)
        return false;
    Statement statement(db, sql);
    bindAll(statement, params);
    if (stepRows(statement, visit) != SQLITE_DONE)
        statement.fail();
    return true;
}

QString nativeSqliteFile()
{
    sqlite3* db = sharedSqliteDatabase();
    if (!db)
        return {};
    const char* file = sqlite3_db_filename(db, "main");
    return file ? QString::fromUtf8(file) : QString();
}

SqliteReader::SqliteReader(const QString& file)
{
    const QByteArray name = file.toUtf8();
    // NOMUTEX skips SQLite's per-connection locking, which relies on the reader staying on one
    // thread.
    const int rc = sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still yield a handle, which carries the message and must be closed;
        // without one, the message comes from the result code.
        const QString message = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(message);
    }
    // While another connection holds a lock, reads wait up to kDataSourceTimeoutMs instead of
    // failing at once.
    sqlite3_busy_timeout(m_db, kDataSourceTimeoutMs);
}

SqliteReader::~SqliteReader()
{
    sqlite3_close(m_db);
}

void SqliteReader::forEachRow(const QString& sql, const QVariantList& params,
                              const std::function<void(const Utf8Row&)>& visit, const std::function<bool()>& keepGoing)
{
    Statement statement(m_db, sql);
    bindAll(statement, params);
    // The handler keeps a pointer to keepGoing, which outlives this call; it is removed again once
    // stepping ends.
    sqlite3_progress_handler(m_db, kStepsBetweenQuestions, askToGoOn,
                             const_cast<void*>(static_cast<const void*>(&keepGoing)));
    const int rc = stepRows(statement, visit);
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    // An interrupt stays quiet only if keepGoing still answers false when asked again; any other
    // unfinished result throws.
    if (rc != SQLITE_DONE && !(rc == SQLITE_INTERRUPT && !keepGoing()))
        statement.fail();
}

} // namespace data
