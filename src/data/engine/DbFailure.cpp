#include "data/engine/DbFailure.h"

#include <QStringList>
#include <initializer_list>

namespace data {
namespace {

struct Pattern {
    DbFailure failure;
    std::initializer_list<const char*> fragments;
};

// Texts as SQLite, libpq, the PostgreSQL server and the ODBC drivers word them. The
// order matters where texts overlap: a lost connection often also mentions a timeout
// or a refused statement, and is the more useful explanation.
const Pattern kPatterns[] = {
    // The server's own word that the statement ran out of time (SQLSTATE 57014) comes
    // first: when the link is cut while that answer is on its way, libpq adds the lost
    // connection to it, yet what the user needs to know is that the server was slow.
    {DbFailure::Timeout, {"canceling statement due to statement timeout"}},
    {DbFailure::ConnectionLost,
     {"terminating connection", "server closed the connection", "connection to server was lost",
      "no connection to the server", "could not receive data from server", "could not send data to server",
      "ssl syscall error", "ssl connection has been closed", "connection has been lost", "communication link failure",
      "connection is not open"}},
    {DbFailure::Busy,
     {"database is locked", "database table is locked", "database is busy", "database schema is locked",
      "could not obtain lock", "deadlock detected", "could not serialize access"}},
    {DbFailure::ReadOnly, {"readonly database", "read-only database", "read-only transaction", "read only database"}},
    {DbFailure::Timeout, {"statement timeout", "canceling statement due to", "query timeout"}},
    {DbFailure::AccessDenied,
     {"password authentication failed", "no password supplied", "no pg_hba.conf entry", "authentication failed"}},
    // The server's "insufficient privilege" (SQLSTATE 42501) in its several wordings, and
    // the program's own account functions, which say "permission denied" as well.
    {DbFailure::NoRights, {"permission denied", "must be owner of", "violates row-level security policy"}},
    // Before the unreachable server: libpq words a refused certificate as a failed
    // "connection to server at …", though the network and the server are fine.
    {DbFailure::CertificateRefused,
     {"certificate verify failed", "does not match host name", "root certificate file",
      "could not read root certificate"}},
    {DbFailure::ServerUnreachable,
     {"could not connect to server", "connection to server at", "connection to server on socket", "connection refused",
      "could not translate host name", "timeout expired", "server does not support ssl", "the database system is",
      "unable to connect"}},
    {DbFailure::DamagedFile,
     {"file is not a database", "file is encrypted or is not a database", "database disk image is malformed",
      "malformed database schema"}},
    {DbFailure::MissingFile, {"unable to open database file", "database file is missing"}},
    {DbFailure::NotProgramDatabase, {"no such table"}},
    {DbFailure::DiskFull, {"database or disk is full", "no space left on device", "disk full"}},
};

} // namespace

DbFailure classifyFailure(const QString& driverText)
{
    const QString text = driverText.toLower();
    for (const Pattern& pattern : kPatterns) {
        for (const char* fragment : pattern.fragments) {
            if (text.contains(QLatin1String(fragment)))
                return pattern.failure;
        }
    }
    // PostgreSQL names a missing table this way ("relation "logindata" does not exist").
    if (text.contains(QLatin1String("relation \"")) && text.contains(QLatin1String("does not exist")))
        return DbFailure::NotProgramDatabase;
    return DbFailure::Other;
}

QString failureMessage(DbFailure failure)
{
    switch (failure) {
    case DbFailure::Other:
        break;
    case DbFailure::Busy:
        return QStringLiteral("The database is in use by another program or user. Nothing was saved. "
                              "Try again in a moment.");
    case DbFailure::ReadOnly:
        return QStringLiteral("The database can only be read from this computer, so nothing was saved. "
                              "You can still search and read clients; ask whoever looks after the database "
                              "for permission to change it.");
    case DbFailure::ConnectionLost:
        return QStringLiteral("The connection to the database server was lost; nothing was saved. "
                              "Try again: the program connects afresh.");
    case DbFailure::Timeout:
        return QStringLiteral("The database server did not answer in time; nothing was saved. "
                              "Try again in a moment, or ask whoever runs the server to check it.");
    case DbFailure::ServerUnreachable:
        return QStringLiteral("The database server cannot be reached. Check that this computer is on the network "
                              "and that the server is running, then try again.");
    case DbFailure::CertificateRefused:
        return QStringLiteral("The database server's certificate could not be verified, so the program did not "
                              "connect. Check that the server's name in the data source Quorvendale is a name its "
                              "certificate is made out to, and that the certificate of the authority that signed it "
                              "is in ~/.postgresql/root.crt or named in the data source with "
                              "pqopt={sslrootcert=…}.");
    case DbFailure::AccessDenied:
        return QStringLiteral("The database server refused the user name or password of the data source "
                              "Quorvendale. Check them with whoever runs the server.");
    case DbFailure::NoRights:
        return QStringLiteral("Your login to the database server may not do this, so nothing was changed. Ask an "
                              "administrator of Quorvendale, or whoever runs the server, to check the rights of "
                              "your login.");
    case DbFailure::MissingFile:
        return QStringLiteral("The database file cannot be found. Put Quorvendale.mdb back from your latest "
                              "backup, or create a new database with quorvendale-initdb.");
    case DbFailure::DamagedFile:
        return QStringLiteral("The database file is damaged or is not a Quorvendale database. Restore "
                              "Quorvendale.mdb from your latest backup, or create a new database with "
                              "quorvendale-initdb.");
    case DbFailure::NotProgramDatabase:
        return QStringLiteral("The database does not hold the program's tables: it is empty or belongs to another "
                              "program. Restore Quorvendale.mdb from your latest backup, or create the database "
                              "with quorvendale-initdb.");
    case DbFailure::DiskFull:
        return QStringLiteral("The disk that holds the database is full; nothing was saved. Free some space and "
                              "try again.");
    }
    return QString();
}

} // namespace data
