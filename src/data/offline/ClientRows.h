#pragma once

#include "data/engine/NativeSqlite.h"
#include "data/schema/Schema.h"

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
// The text as the column's own type, for a statement on either engine.
QVariant typedValue(const schema::Column& column, const std::optional<QString>& text);

// Streams a statement's rows on the shared connection as UTF-8 texts, through the
// server's client library when the driver allows, else through the generic path
// (columns: how many the statement reads).
void forEachServerRow(const QString& sql, const QVariantList& params, int columns,
                      const std::function<void(const Utf8Row&)>& visit);

// Writes the server's client rows into the copy, added or replacing the stored one,
// except a client with changes made here not yet sent, which stays as it is.
class CopyClientWriter {
public:
    explicit CopyClientWriter(sqlite3* copy);
    ~CopyClientWriter();
    CopyClientWriter(const CopyClientWriter&) = delete;
    CopyClientWriter& operator=(const CopyClientWriter&) = delete;
    // The row's cells in the order of clientColumns(); true when it was written.
    bool write(const Utf8Row& row);

private:
    sqlite3* m_copy;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace data::offline
