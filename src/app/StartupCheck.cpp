#include "app/StartupCheck.h"

#include "InstallPaths.h"
#include "data/engine/DataSource.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>

namespace app {

QString programDatabaseFile()
{
    // The installed program's folder is read-only for its users; the package keeps the
    // shared database in a writable folder instead.
    if (install_paths::runningInstalled())
        return data::databaseFileIn(install_paths::databaseDir());
    return data::databaseFileIn(QCoreApplication::applicationDirPath());
}

bool CreateDataSource(const QString& name, const QString& driver, const QString& databaseFile)
{
    const data::DataSourceOutcome outcome = data::checkDataSource(name, driver, databaseFile);
    if (data::isDataSourceReady(outcome))
        return true;
    ui::MessageBox::show(nullptr, data::dataSourceFailureMessage(outcome, databaseFile));
    return false;
}

} // namespace app
