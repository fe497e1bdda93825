#pragma once

#include "data/engine/NativeSqlite.h"

#include <QString>
#include <QVariantList>
#include <functional>

typedef struct pg_conn PGconn;

namespace data {

// Streams a statement's rows straight from the PostgreSQL client library when the
// shared connection is Qt's native PostgreSQL driver: one row at a time as the
// server sends them, as UTF-8 texts, skipping the per-value conversions of the
// generic path (a large result costs a fraction of the time). The statement's "?"
// marks take the values in order. Returns false, having done nothing, on any other
// driver. Throws DbError when the statement fails.
bool forEachNativePostgresRow(const QString& sql, const QVariantList& params,
                              const std::function<void(const Utf8Row&)>& visit);

// A connection of its own to a server, through the client library itself, so that a
// long read runs on another thread while the shared connection serves the window.
// Use it on one thread.
class PostgresReader {
public:
    // Throws DbError when no server of the connection string answers.
    explicit PostgresReader(const QString& connectionString);
    ~PostgresReader();
    PostgresReader(const PostgresReader&) = delete;
    PostgresReader& operator=(const PostgresReader&) = delete;

    // Whether the server is a standby replaying the primary's log, and where it listens.
    bool onStandby() const;
    QString port() const;

    // Streams the statement's rows. While it waits for the server, keepGoing is asked
    // about every 50 ms; returning false from it cancels the statement on the server
    // and ends the read quietly. Throws DbError when the statement fails.
    void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const Utf8Row&)>& visit,
                    const std::function<bool()>& keepGoing);

    // The SQLSTATE of the last failure, and whether the link itself broke.
    QString lastSqlState() const { return m_sqlState; }
    bool connectionLost() const;

private:
    bool waitForResult(const std::function<bool()>& keepGoing);
    PGconn* m_connection = nullptr;
    QString m_sqlState;
};

// Whether a failure on a standby means the primary should be asked instead: the link
// broke or the server is going down, or the standby cancelled the statement because
// replaying the primary's log needed the rows it was reading.
bool isStandbyTrouble(const QString& sqlState, bool connectionLost);

// Whether a Qt driver handle is the PostgreSQL client library's connection.
bool isPostgresHandle(const QVariant& handle);

// The statement with its "?" marks numbered as PostgreSQL writes them ($1, $2, ...);
// marks inside quoted texts and names stay as they are.
QString numberedPlaceholders(const QString& sql);

} // namespace data
