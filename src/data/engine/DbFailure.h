#pragma once

#include <QString>

namespace data {

// What went wrong underneath a failed statement or connection, in the terms the user
// can act on. The driver's own text stays with the failure as its detail.
enum class DbFailure {
    Other,              // a fault with no better explanation; the driver's text is the message
    Busy,               // another program or user holds the database (lock, busy timeout)
    ReadOnly,           // the database may be read here but not written
    ConnectionLost,     // the server connection broke while in use
    Timeout,            // the server did not answer within the time allowed
    ServerUnreachable,  // no connection to the server could be made
    CertificateRefused, // the server's certificate could not be verified (SSLmode verify-ca/verify-full)
    AccessDenied,       // the server refused the user name or password
    NoRights,           // the server login may not read or change what was asked for
    MissingFile,        // the database file is not where the data source says
    DamagedFile,        // the file is not a database or its contents are broken
    NotProgramDatabase, // a database without the program's tables (an empty file, say)
    DiskFull,           // no room left to write
};

// Sorts a driver's failure text (SQLite, PostgreSQL, ODBC driver manager) into one
// of the kinds above.
DbFailure classifyFailure(const QString& driverText);

// What the user is told for a failure of that kind; empty for DbFailure::Other.
QString failureMessage(DbFailure failure);

} // namespace data
