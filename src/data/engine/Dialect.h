#pragma once

#include "data/engine/TextMatch.h"

#include <QString>
#include <QStringList>

class QSqlError;

namespace data {

enum class Engine { SQLite, PostgreSQL, Other };

// The few places where the engines behind the data source differ. Everything else
// the program says is plain SQL that both accept.
class Dialect {
public:
    explicit Dialect(Engine engine = Engine::SQLite) : m_engine(engine) {}

    Engine engine() const { return m_engine; }
    // Statement that reads the identifier the database gave the row just added on this connection.
    QString lastInsertIdQuery() const;
    // Column definition of a table's auto-numbered key.
    QString autoIdColumn() const;
    // Case-insensitive pattern match operator.
    QString likeOperator() const;
    // The operator that matches a text with a textMatchPattern(), and that pattern:
    // letter case ignored for every alphabet alike (see TextMatch.h). Empty operator
    // where the engine is not known; searches then fall back to likeOperator().
    QString textMatchOperator() const;
    QString textMatchPattern(const QString& typed, TextMatchKind kind) const;
    // Whether the engine's "contains" index is a table of its own (SQLite's full-text
    // trigram index, see schema::clientTextIndex) rather than an index on the columns.
    bool keepsTextIndexApart() const;
    // The index that serves likeOperator() patterns on one text column: "starts with"
    // only, or "contains" too. Empty when the engine has no such index.
    QString patternIndexStatement(const QString& name, const QString& table, const QString& column,
                                  bool contains) const;
    // Statements a new or upgraded database needs before its tables and indexes.
    QStringList schemaPrerequisites() const;
    // Makes a second program that prepares the tables at the same moment wait for the
    // first one's transaction; empty where the engine's write lock does that already.
    QString schemaLockStatement() const;
    // The first statement of every write transaction: the isolation level the program's
    // writes are made for, whatever the database's default. Empty where the engine has
    // only one level.
    QString writeIsolationStatement() const;
    // Counts the tables of the given name (any letter case) in the database in use.
    QString tableCountQuery() const;
    // Makes the table's auto-numbered key continue after the largest stored key, for
    // rows that were added with keys of their own (copied from elsewhere). Its two
    // values are the table's name and the column's name in lower case; empty where
    // the engine keeps count by itself.
    QString continueNumberingStatement(const QString& table, const QString& column) const;
    // Counts the columns of the given name (any letter case) in the given table.
    QString columnCountQuery() const;

    // Whether the statement failed on a unique index: a name that another row (of
    // this user or another one) already has. A server names the index in its message:
    // the program's unique indexes are given.
    bool isUniqueViolation(const QSqlError& error, const QStringList& uniqueIndexNames) const;
    // Whether the statement lost a race with another user's transaction in a way that
    // waiting could not settle but running the transaction again can: a serialization
    // failure or a deadlock on a server, a write from a stale snapshot on a file.
    bool isConcurrentWriteConflict(const QSqlError& error) const;

    static Engine engineForDriverName(const QString& odbcDriver);

private:
    Engine m_engine;
};

} // namespace data
