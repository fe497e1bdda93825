#include "app/ScreenCatalog.h"
#include "app/StartupCheck.h"
#include "app/frmSplash.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvendale"));
    // Windows come and go between the splash, the login and the main window; the
    // program ends only where a screen says so.
    QApplication::setQuitOnLastWindowClosed(false);
    app::defineScreens();

    const QString databaseFile =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Quorvendale.mdb"));
    if (!app::CreateDataSource(QStringLiteral("Quorvendale"), QStringLiteral("SQLite3"), databaseFile))
        return 0;

    auto* splash = new app::frmSplash;
    splash->show();
    return QApplication::exec();
}
