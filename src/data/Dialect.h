#pragma once

#include <QString>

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
    // Collation clause for an index column that likeOperator() prefix matches can use.
    QString caseInsensitiveIndexCollation() const;

    static Engine engineForDriverName(const QString& odbcDriver);

private:
    Engine m_engine;
};

} // namespace data
