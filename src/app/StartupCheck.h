#pragma once

#include <QString>

namespace app {

// Makes sure the data source exists before anything is shown. False means the user
// has been told why the program cannot go on, and it must end.
bool CreateDataSource(const QString& name, const QString& driver, const QString& databaseFile);

} // namespace app
