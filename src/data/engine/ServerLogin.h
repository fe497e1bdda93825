#pragma once

#include "data/engine/OdbcConfig.h"

#include <QString>

namespace data {

// Where and as whom a PostgreSQL data source connects, read from the data source's
// own keys as the PostgreSQL ODBC driver writes them. A password is rarely among
// them: libpq's password file (~/.pgpass, or the file PGPASSFILE names) or the
// user's answer when asked are the places meant for it.
struct ServerLogin {
    // One server, or the primary and its standbys in libpq's multi-host form
    // ("db1,db2", with one port for all or one each: "5432,5433").
    QString host;
    int port = -1;
    QString portList; // the data source's Port when it names more than one
    QString database;
    QString user;
    QString password;
    QString sslMode;      // "prefer" unless the data source asks for more
    QString extraOptions; // libpq options the data source adds (its pqopt key)
    // Each person connects as their own server login, with the name and password typed
    // on the login screen, so the server knows who works: the data source says so with
    // LoginAs=Person, or by naming no Username. One that names a Username (and does not
    // say LoginAs=Person) keeps every desk on that one login, as before server logins
    // per person existed; LoginAs=Fixed keeps it so even without a Username.
    bool asPerson = false;
};

ServerLogin readServerLogin(DsnScope scope, const QString& dataSourceName);

// Whether the data source names more than one server: a primary and its standbys.
bool hasStandby(const ServerLogin& login);
// The port as libpq takes it: one number, a list, or empty for the default.
QString portText(const ServerLogin& login);

// Which of the servers a connection wants. Writes need the primary; searches and
// lists take a standby when one answers and the primary otherwise.
enum class ServerRole { Primary, PreferStandby };

// libpq connection options for the limits and the encryption: connect timeout,
// statement timeout, keepalives so a vanished server is noticed, and sslmode. Pairs
// are separated by ';' as Qt's PostgreSQL driver expects.
// With more than one server, the options also name the ports and pick the primary.
QString serverConnectOptions(const ServerLogin& login, int connectTimeoutSeconds, qint64 statementTimeoutMs);

// A whole libpq connection string (host, database, user, password and the options
// above) for a connection the program opens through the client library itself.
QString serverConnectionString(const ServerLogin& login, ServerRole role, int connectTimeoutSeconds,
                               qint64 statementTimeoutMs);

// How the server and user are named when the user is asked for the password.
QString describeServer(const ServerLogin& login);

} // namespace data
