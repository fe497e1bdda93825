#pragma once

#include "DatabaseCopy.h"
#include "DeskRole.h"

#include <QString>
#include <optional>

// Makes a Quorvendale database from the schema of the data layer and the seed data
// kept as text in the source folder, or brings an older one up to date: a SQLite file
// beside the program, or a database on a PostgreSQL server reached through an ODBC
// data source or a connection string.
struct BuildOptions {
    QString databaseFile;     // a SQLite file, or
    QString dataSource;       // the name of an ODBC data source, or
    QString connectionString; // a PostgreSQL connection string (key=value pairs or a postgresql:// address)
    QString sourceDir;        // holds seed/
    QString adminUserName = QStringLiteral("admin");
    QString adminPassword;    // the first account's password, used only for a new database
    bool withSeedRows = true; // countries, cities and statuses
    // A single-user database file whose rows fill the database instead of the seed rows
    // and the first account (on a server database only).
    QString copyFrom;
    // The role the desks of a PostgreSQL server work through.
    QString deskRole = QString::fromLatin1(kDefaultDeskRole);
};

struct BuildOutcome {
    QString failure;     // empty on success, otherwise what went wrong
    int fromVersion = 0; // 0 when the tables were created
    int toVersion = 0;
    std::optional<CopySummary> copied; // what --copy-from moved
    int copiedFileVersion = 0;
    QStringList tablesLeftInFile; // tables of the copied file that the program does not know
    bool deskRoleGranted = false;
    // A new server database: what became of the first administrator's server login.
    std::optional<FirstLogin> firstAdministratorLogin;
    QStringList upgradeNotes; // what the upgrade changed in the rows, printed instead of kept
    bool created() const { return failure.isEmpty() && fromVersion == 0; }
};

// Creates the tables of an empty database (with seed rows and the first account) or
// upgrades an older one, in one transaction; a current one is left as it is. A file
// that exists is never replaced, and one made here is removed again on failure. On a
// PostgreSQL server the desk role gets its rights in the same transaction. With
// copyFrom, the file's rows replace the seed rows and the first account, also in that
// transaction (see copyIntoFreshDatabase for the databases it accepts).
BuildOutcome buildDatabase(const BuildOptions& options);

// Where the database lies, as it is named to the person running the tool.
QString describeTarget(const BuildOptions& options);
