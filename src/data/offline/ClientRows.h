#pragma once

#include "data/engine/NativeSqlite.h"
#include "data/schema/Schema.h"
#include "data/schema/TableRows.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace data::offline {

// A client row travels between the server and the copy as texts, in the order of the
// schema's columns: dates as yyyy-MM-dd and times as HH:mm:ss, as the copy stores them,
// numbers in decimal; a null has no text.
using RowTexts = std::vector<std::optional<QString>>;

const std::vector<schema::Column>& clientColumns();
int clientColumnIndex(const QString& name);
// The columns as the server is to hand them over: dates and times in the copy's form
// whatever the server's date style.
QString serverClientColumns();
QString plainClientColumns();

RowTexts rowTexts(const Utf8Row& row);

// Streams a statement's rows on the shared connection as UTF-8 texts, through the
// server's client library when the driver allows, else through the generic path
// (columns: how many the statement reads).
void forEachServerRow(const QString& sql, const QVariantList& params, int columns,
                      const std::function<void(const Utf8Row&)>& visit);

// Writes the server's client rows into the copy: a new one is added; a stored one has
// only the fields that differ written, so that only their indexes change; a client
// with changes made here not yet sent stays as it is.
class CopyClientWriter {
public:
    explicit CopyClientWriter(sqlite3* copy);
    ~CopyClientWriter();
    CopyClientWriter(const CopyClientWriter&) = delete;
    CopyClientWriter& operator=(const CopyClientWriter&) = delete;
    // The row's cells in the order of clientColumns(); true when it was written.
    bool write(const Utf8Row& row);

private:
    sqlite3_stmt* prepare(const QString& sql);
    void bind(sqlite3_stmt* statement, int index, int column, const Utf8Row& row);
    void step(sqlite3_stmt* statement);
    // Bit i set: column i differs. Nothing when the client is not stored.
    std::optional<quint64> differences(const Utf8Row& row);
    sqlite3_stmt* updateOf(quint64 columns);

    sqlite3* m_copy;
    sqlite3_stmt* m_pending = nullptr;
    sqlite3_stmt* m_stored = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    std::vector<std::pair<quint64, sqlite3_stmt*>> m_updates;
};

} // namespace data::offline
