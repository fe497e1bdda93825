/*
 * Maps the engine behind the connection to the few SQL fragments that differ between engines. Each
 * method switches on the stored engine. SQLite and any unrecognised engine share the SQLite text,
 * so only PostgreSQL gets its own forms.
 */
#include "data/Dialect.h"

namespace data {

QString Dialect::lastInsertIdQuery() const
{
    // Other breaks out of the switch just like SQLite, so an unrecognised engine is sent SQLite's
    // statement.
    switch (m_engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("select lastval()");
    case Engine::SQLite:
    case Engine::Other:
        break;
    }
    return QStringLiteral("select last_insert_rowid()");
}

QString Dialect::autoIdColumn() const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("SERIAL PRIMARY KEY");
    case Engine::SQLite:
    case Engine::Other:
        break;
    }
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString Dialect::likeOperator() const
{
    // SQLite's like ignores ASCII case already; PostgreSQL's does not.
    return m_engine == Engine::PostgreSQL ? QStringLiteral("ilike") : QStringLiteral("like");
}

QString Dialect::caseInsensitiveIndexCollation() const
{
    // SQLite's like ignores case, so only a NOCASE index serves it.
    return m_engine == Engine::SQLite ? QStringLiteral(" COLLATE NOCASE") : QString();
}

// The match is a case-insensitive substring test, and "sqlite" is tested first. A driver name such
// as "PostgreSQL Unicode" lowercases to contain "postgres" and yields PostgreSQL, while "SQLite3
// ODBC Driver" yields SQLite.
Engine Dialect::engineForDriverName(const QString& odbcDriver)
{
    const QString name = odbcDriver.toLower();
    if (name.contains(QLatin1String("sqlite")))
        return Engine::SQLite;
    if (name.contains(QLatin1String("postgres")) || name.contains(QLatin1String("psql")))
        return Engine::PostgreSQL;
    return Engine::Other;
}

} // namespace data
