#include "app/StartupCheck.h"

namespace app {

// Stand-in until the data source check is merged: the data source is taken as present.
bool CreateDataSource(const QString& name, const QString& driver, const QString& databaseFile)
{
    Q_UNUSED(name);
    Q_UNUSED(driver);
    Q_UNUSED(databaseFile);
    return true;
}

} // namespace app
