#pragma once

#include "data/schema/Schema.h"

#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <optional>

namespace data {

// Copies of the whole database: taken while the program runs, checked before they
// replace anything. For a SQLite database file the copy is made page by page with
// SQLite's online backup, which always yields one consistent state; for a
// PostgreSQL server the server's dump and restore tools are used.

// Called with the share done, 0 to 1000, or -1 while the share cannot be told (the
// server's tools do not say); false stops the work, which then leaves nothing behind.
using BackupProgress = std::function<bool(int permille)>;

enum class BackupEngine { SqliteFile, PostgreSqlServer, Unsupported };

// What the data source reaches, and where its database file lies when it is SQLite.
struct BackupTarget {
    BackupEngine engine = BackupEngine::Unsupported;
    QString databaseFile;
};
BackupTarget backupTarget();

// How the server's dump and restore tools reach the server the program itself uses:
// the same host, port, database, user, encryption and extra options, as a libpq
// connection string, and the password the user gave in the tool's environment.
struct ServerToolConnection {
    QString connectionString;
    QProcessEnvironment environment;
};
std::optional<ServerToolConnection> serverToolConnection();

struct BackupOutcome {
    bool done = false;
    bool cancelled = false;
    QString failure;
    QString previousCopy; // after a restore: where the replaced data was kept
};

// Writes a copy of the database to the path (the file appears only when complete).
// The shared connection must be closed.
BackupOutcome backUpDatabase(const QString& path, const BackupProgress& progress);

// Why the file cannot be restored (not a database of this program, damaged, made by
// a newer program), or nothing when it can.
std::optional<QString> checkBackupFile(const QString& path);

// Replaces the data with the file's after keeping the current data beside the
// database (its name ends in ".before-restore-<date and time>"), then brings the
// restored tables up to date at once when an older program made them (a failure to
// do so is reported as the restore's). The file must have passed checkBackupFile;
// the shared connection must be closed.
BackupOutcome restoreDatabase(const QString& path, const BackupProgress& progress);

// The schema versions a backup may carry: one this program can open (an older one is
// brought up to date as it is restored).
constexpr int kNewestRestorableSchema = schema::kCurrentVersion;

} // namespace data
