#pragma once

#include "data/engine/Dialect.h"

#include <QSqlDatabase>
#include <QStringList>
#include <functional>

namespace data {

// What the layers above the engine need from it when a database is opened. The engine
// knows nothing of the program's tables: the schema room installs these once at start
// (see data::useProgramSchema), and the engine refuses to open a database before that.
struct DatabaseHooks {
    // Brings the tables of a database just opened up to date, or refuses it with
    // DbError. Runs on the first open of each database in a run.
    std::function<void(QSqlDatabase& db, const Dialect& dialect)> checkOnFirstOpen;
    // The unique indexes' names, by which a server's message tells a name already taken.
    QStringList uniqueIndexNames;
};

void installDatabaseHooks(DatabaseHooks hooks);
const DatabaseHooks& databaseHooks();

// Makes the next open of every database check its tables again, e.g. after the file
// under the data source was replaced by a restore.
void forgetCheckedDatabases();

} // namespace data
