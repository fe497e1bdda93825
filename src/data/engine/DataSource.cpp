/*
 * Makes sure the program's ODBC data source exists, and turns a failed check into text for the
 * user. checkDataSource looks for the name among the system and user data sources. Only when
 * neither has it and the database file exists does it write a new entry, trying the system list
 * before the user's own. The new entry carries the file's absolute path, the shared timeout, WAL
 * journaling and a flag against creating a file. Callers pass the outcome to isDataSourceReady
 * and, when it is not ready, to dataSourceFailureMessage.
 */
#include "data/engine/DataSource.h"

#include "data/engine/OdbcConfig.h"

#include <QDir>
#include <QFileInfo>

namespace data {
namespace {

// The data source must not depend on the folder the program was started from.
QString absolutePath(const QString& file)
{
    // Resolves a relative name against the current folder and returns it with '/' as separator.
    return QDir::fromNativeSeparators(QFileInfo(file).absoluteFilePath());
}

bool addDataSource(DsnScope scope, const QString& name, const QString& driver, const QString& databaseFile)
{
    return writeDataSource(scope, name, driver,
                           {{QStringLiteral("Database"), absolutePath(databaseFile)},
                            {QStringLiteral("Timeout"), QString::number(kDataSourceTimeoutMs)},
                            {QStringLiteral("JournalMode"), QStringLiteral("WAL")},
                            // Otherwise the driver quietly creates an empty file where the database
                            // went missing, and that file then passes for the supplied one.
                            {QStringLiteral("NoCreat"), QStringLiteral("1")}});
}

} // namespace

QString databaseFileIn(const QString& folder)
{
    // The folder may come in native form; the result always joins folder and file name with '/'.
    return QDir::fromNativeSeparators(folder) + QStringLiteral("/Quorvendale.mdb");
}

DataSourceOutcome checkDataSource(const QString& name, const QString& driver, const QString& databaseFile)
{
    // An entry under either scope counts, the system one checked first, and it is not inspected,
    // so one pointing at another file is kept as it is.
    if (hasDataSource(DsnScope::System, name) || hasDataSource(DsnScope::User, name))
        return DataSourceOutcome::Present;
    // isFile is false for a directory as well as for a missing path, and no entry is written in
    // either case.
    if (!QFileInfo(databaseFile).isFile())
        return DataSourceOutcome::DatabaseMissing;
    // When the system list cannot be written, the same entry is tried in the user's list.
    if (addDataSource(DsnScope::System, name, driver, databaseFile))
        return DataSourceOutcome::AddedSystem;
    if (addDataSource(DsnScope::User, name, driver, databaseFile))
        return DataSourceOutcome::AddedUser;
    return DataSourceOutcome::AddFailed;
}

QString databaseMissingMessage()
{
    return QStringLiteral("The database file Quorvendale.mdb is not found.\r\n"
                          "Please make sure that Quorvendale.mdb is in the same folder as the Quorvendale program");
}

QString dataSourceAddFailedMessage(const QString& databaseFile)
{
    return QStringLiteral("Attempting to create DSN by name 'Quorvendale' failed for the database\r\n") +
           absolutePath(databaseFile) +
           QStringLiteral("\r\nPlease create DSN manually by name Quorvendale and restart Quorvendale.");
}

QString dataSourceFailureMessage(DataSourceOutcome outcome, const QString& databaseFile)
{
    switch (outcome) {
    case DataSourceOutcome::DatabaseMissing:
        return databaseMissingMessage();
    case DataSourceOutcome::AddFailed:
        return dataSourceAddFailedMessage(databaseFile);
    case DataSourceOutcome::Present:
    case DataSourceOutcome::AddedSystem:
    case DataSourceOutcome::AddedUser:
        break;
    }
    // Reached for the three ready outcomes.
    return QString();
}

} // namespace data
