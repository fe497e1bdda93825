#include "app/StartupCheck.h"

<<<<<<< HEAD
#include "data/DataSource.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>

namespace app {

QString programDatabaseFile()
{
    return data::databaseFileIn(QCoreApplication::applicationDirPath());
}

bool CreateDataSource(const QString& name, const QString& driver, const QString& databaseFile)
{
    const data::DataSourceOutcome outcome = data::checkDataSource(name, driver, databaseFile);
    if (data::isDataSourceReady(outcome))
        return true;
    ui::MessageBox::show(nullptr, data::dataSourceFailureMessage(outcome, databaseFile));
    return false;
=======
namespace app {

// Stand-in until the data source check is merged: the data source is taken as present.
bool CreateDataSource(const QString& name, const QString& driver, const QString& databaseFile)
{
    Q_UNUSED(name);
    Q_UNUSED(driver);
    Q_UNUSED(databaseFile);
    return true;
>>>>>>> login
}

} // namespace app
