#pragma once

#include <QString>

namespace app {

// The database file beside the program: its own folder followed by "/Quorvendale.mdb";
// for the installed program, the one in the shared database folder.
QString programDatabaseFile();

// Finds or adds the data source before anything else happens at startup. When that
// fails it tells the user why (OK only, default title) and returns false: the caller
// then ends the program before any window is shown.
bool CreateDataSource(const QString& name, const QString& driver, const QString& databaseFile);

} // namespace app
