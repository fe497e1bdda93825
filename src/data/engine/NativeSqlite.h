#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <functional>

struct sqlite3;

namespace data {

// One row as UTF-8 texts; a null value has a null view (data() == nullptr). The
// views are valid only during the visit.
struct Utf8Row {
    const QByteArrayView* cells = nullptr;
    int count = 0;
};

// Streams a statement's rows through the SQLite library itself when the shared
// connection is Qt's native SQLite driver, skipping the per-value conversions of the
// generic path (a large result reads several times faster). Returns false, having
// done nothing, on any other driver. Throws DbError when the statement fails.
bool forEachNativeSqliteRow(const QString& sql, const QVariantList& params,
                            const std::function<void(const Utf8Row&)>& visit);

// The file behind the shared connection when it is Qt's native SQLite driver (the
// connection must be open to tell); the empty text on any other driver.
QString nativeSqliteFile();

// A read-only connection of its own to a SQLite file, so that a long read can run on
// another thread while the shared connection serves the window. Use it on one thread.
class SqliteReader {
public:
    // Throws DbError when the file cannot be opened for reading.
    explicit SqliteReader(const QString& file);
    ~SqliteReader();
    SqliteReader(const SqliteReader&) = delete;
    SqliteReader& operator=(const SqliteReader&) = delete;

    // Streams the statement's rows. While the engine works between rows, keepGoing is
    // asked now and then (every few thousand engine steps); returning false from it
    // stops the read at once, quietly. Throws DbError when the statement fails.
    void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const Utf8Row&)>& visit,
                    const std::function<bool()>& keepGoing);

private:
    sqlite3* m_db = nullptr;
};

} // namespace data
