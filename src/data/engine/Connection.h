#pragma once

#include "data/engine/DataSource.h"
#include "data/engine/Dialect.h"
#include "data/engine/ServerLogin.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace data {

// How the shared connection reaches the data source. The program uses the defaults;
// tests and benchmarks point it elsewhere, force the ODBC path or shorten the limits.
struct ConnectionSettings {
    QString dataSourceName = data::dataSourceName();
    // A SQLite3 data source is normally opened with Qt's native SQLite driver on the
    // same file, and a PostgreSQL one with Qt's native PostgreSQL driver from the data
    // source's own keys (both fetch rows much faster); this keeps every statement on
    // ODBC instead.
    bool forceOdbc = false;
    // A server that does not answer is given up on after these, so the window never
    // hangs on it.
    int connectTimeoutSeconds = 5;
    int statementTimeoutSeconds = 30;
    // How long a statement on a database file waits for another program's write to
    // finish before it gives up with "database is locked".
    int busyTimeoutMs = kDataSourceTimeoutMs;
};

// Settings are shared by every thread; change them only while no work runs on another.
void configureConnection(const ConnectionSettings& settings);
const ConnectionSettings& connectionSettings();
// The server's own limit for a statement: a little under the settings' one, so the
// server's message comes before a statement watch gives up on the link.
qint64 serverStatementTimeoutMs(const ConnectionSettings& settings);

// The one shared connection of the program. A handler opens it for its work and
// closes it when done; opening it while it is open is a programming error. On a
// database server the link itself stays up between handlers (connecting costs far
// more than a statement) and is checked, and made afresh when lost, at the next open.
//
// Each thread has its own: the window's thread the program's, and a thread that runs
// long work has a physical connection of its own, opened with the same settings and
// the password the user already gave, so every function below works there unchanged.
// Which databases had their tables checked, and the hooks, are the process's.
void OpenDBConnection();
void CloseDBConnection();
// Closes the connection for real, a kept server link included: after a failure the
// next handler starts from a fresh connection.
void discardConnection();
bool isConnectionOpen();
// Ends the calling thread's connection for good; a thread that ran database work
// calls it before it ends.
void releaseThreadConnection();
// The Qt connection name of the calling thread's connection.
QString threadConnectionName();

// For the data layer's own statements only.
QSqlDatabase sharedDatabase();
const Dialect& currentDialect();
// Whether the last open could only read (the database file or its folder cannot be
// written); every write is then refused with a clear message.
bool isDatabaseReadOnly();

// Asked when the server wants a password that neither the data source nor the
// password file gives: returns the password, or nothing when the user gives up.
// The answer is kept in memory for the rest of the run and never written anywhere.
using PasswordPrompt = std::function<std::optional<QString>(const QString& user, const QString& server)>;
void setServerPasswordPrompt(PasswordPrompt prompt);
void forgetServerPassword();

// Whether the data source is a server's that each person logs in to as their own
// server login (see ServerLogin::asPerson): the login screen's name and password are
// then the connection's, and the server checks them.
bool logsInAsPerson();
// The person whose server login the connections use from now on, kept in memory for
// the run and never written anywhere; the next open connects as them. Forgetting it
// closes the connection, and nothing opens again until someone logs in.
void setPersonLogin(const QString& user, const QString& password);
void forgetPersonLogin();

// The server the data source names and how the connection reaches it, with the
// password the user typed when asked; nothing when the data source is no server's.
// The server's own tools are pointed at it with this.
std::optional<ServerLogin> serverLoginInUse();

// A libpq connection string for a read of its own on the server (searches on another
// thread), a standby preferred or the primary insisted on; nothing when the data
// source is no server's or every statement is to go through ODBC.
std::optional<QString> serverReadConnectionString(ServerRole role);

// Read-your-write with a standby: after this program wrote on the primary, where the
// primary's log then stood; a search goes to the primary until a standby has replayed
// that far. Empty when no write waits to reach the standby.
QString unreplayedWritePosition();
// A standby has replayed up to the position: forgotten, unless a later write moved it.
void standbyReplayed(const QString& position);

// Opens the shared connection for the lifetime of the scope and closes it on every
// path out; leaving through an exception discards it.
class ConnectionScope {
public:
    ConnectionScope();
    ~ConnectionScope();
    ConnectionScope(const ConnectionScope&) = delete;
    ConnectionScope& operator=(const ConnectionScope&) = delete;

private:
    int m_exceptions;
};

// All writes of one handler go through one transaction: commit() keeps them, leaving
// the scope without commit() rolls them back. The transaction takes the write lock
// when it starts, so it waits for another writer (up to the busy timeout) at its
// first step rather than failing halfway after it has read.
class Transaction {
public:
    Transaction();
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    bool m_done = false;
};

// Runs work in one Transaction and commits it. When the engine refuses it with
// ConcurrentWriteError (another user's transaction touched the same rows at the same
// moment), everything is rolled back and work runs again from the start, a few times
// with a short, growing, random pause, before the failure reaches the caller. Work
// must therefore only change the database and what it hands back. Any other failure
// rolls back and reaches the caller at once. Needs the shared connection open.
void runTransaction(const std::function<void()>& work);
// Runs one write of its own (outside a transaction) the same way.
void retryConcurrentWrite(const std::function<void()>& write);
bool isTransactionOpen();
// How many times this run started a write again after losing such a race.
int concurrentWriteRetries();

} // namespace data
