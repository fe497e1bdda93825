#pragma once

#include "data/DataSource.h"
#include "data/Dialect.h"

#include <QSqlDatabase>
#include <QString>

namespace data {

// How the shared connection reaches the data source. The program uses the defaults;
// tests and benchmarks point it elsewhere or force the ODBC path.
struct ConnectionSettings {
    QString dataSourceName = data::dataSourceName();
    // A SQLite3 data source is normally opened with Qt's native SQLite driver on the
    // same file (much faster row fetching); this keeps every statement on ODBC instead.
    bool forceOdbc = false;
};

void configureConnection(const ConnectionSettings& settings);
const ConnectionSettings& connectionSettings();

// The one shared connection of the program. It is closed except while a handler
// works with the database. Opening it while it is open is a programming error.
void OpenDBConnection();
void CloseDBConnection();
bool isConnectionOpen();

// For the data layer's own statements only.
QSqlDatabase sharedDatabase();
const Dialect& currentDialect();

// Opens the shared connection for the lifetime of the scope and closes it on every
// path out, exceptions included.
class ConnectionScope {
public:
    ConnectionScope();
    ~ConnectionScope();
    ConnectionScope(const ConnectionScope&) = delete;
    ConnectionScope& operator=(const ConnectionScope&) = delete;
};

// All writes of one handler go through one transaction: commit() keeps them, leaving
// the scope without commit() rolls them back.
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

} // namespace data
