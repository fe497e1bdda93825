#pragma once

#include <QString>

namespace app {

<<<<<<< HEAD
// The database file beside the program: its own folder followed by "/Quorvendale.mdb".
QString programDatabaseFile();

// Finds or adds the data source before anything else happens at startup. When that
// fails it tells the user why (OK only, default title) and returns false: the caller
// then ends the program before any window is shown.
=======
// Makes sure the data source exists before anything is shown. False means the user
// has been told why the program cannot go on, and it must end.
>>>>>>> login
bool CreateDataSource(const QString& name, const QString& driver, const QString& databaseFile);

} // namespace app
