#pragma once

#include <QString>

namespace data {

// The data source the program reaches its database through, and the driver it is
// added with: the SQLite3 ODBC driver as Debian's libsqliteodbc registers it.
inline QString dataSourceName()
{
    return QStringLiteral("Quorvendale");
}
inline QString dataSourceDriver()
{
    return QStringLiteral("SQLite3");
}
// The database file as it lies in the given folder.
QString databaseFileIn(const QString& folder);

// How long a statement on a database file waits for another program's write (written
// into an added data source, used by every connection of the program's own): long
// enough to ride out a short write, short enough that a stuck lock is reported.
constexpr int kDataSourceTimeoutMs = 10000;

enum class DataSourceOutcome {
    Present,         // found in the system list, or as the user's own data source
    AddedSystem,     // added to the system list
    AddedUser,       // the system list could not be written; added for this user
    DatabaseMissing, // not present and there is no database file to point it at
    AddFailed,       // not present and neither list could be written
};

// Makes sure the data source exists: an existing one is used unchanged, whatever it
// points to; a missing one is added for the database file, system-wide when the
// system list can be written and otherwise for the current user.
DataSourceOutcome checkDataSource(const QString& name, const QString& driver, const QString& databaseFile);

inline bool isDataSourceReady(DataSourceOutcome outcome)
{
    return outcome != DataSourceOutcome::DatabaseMissing && outcome != DataSourceOutcome::AddFailed;
}

// What the user is told when the check fails; the program ends after either.
QString databaseMissingMessage();
QString dataSourceAddFailedMessage(const QString& databaseFile);
// The message for a failed outcome; empty for the others.
QString dataSourceFailureMessage(DataSourceOutcome outcome, const QString& databaseFile);

} // namespace data
