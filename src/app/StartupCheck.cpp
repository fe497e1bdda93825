#include "app/StartupCheck.h"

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
}

} // namespace app
