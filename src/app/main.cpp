#include "app/Artwork.h"
#include "app/CalendarFeed.h"
#include "app/FollowUpReminders.h"
#include "app/ReminderSink.h"
#include "app/ScreenCatalog.h"
#include "app/StartupCheck.h"
#include "app/frmSplash.h"
#include "data/engine/DataSource.h"
#include "data/schema/SchemaUpgrade.h"
#include "ui/ServerPassword.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    data::useProgramSchema();
    QApplication::setApplicationName(QStringLiteral("Quorvendale"));
    // Ties the windows to the launcher entry (the window class on X11 is the name above).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvendale.Quorvendale"));
    QApplication::setWindowIcon(QIcon(app::artwork::programIcon(64)));
    // Windows come and go between the splash, the login and the main window; the
    // program ends only where a screen says so.
    QApplication::setQuitOnLastWindowClosed(false);
    app::defineScreens();
    ui::installServerPasswordPrompt();

    if (!app::CreateDataSource(data::dataSourceName(), data::dataSourceDriver(), app::programDatabaseFile()))
        return 0;

    app::FollowUpReminders reminders(app::makeDesktopReminderSink(&application),
                                     app::FollowUpReminders::defaultSettingsFile());
    QObject::connect(&reminders, &app::FollowUpReminders::openClient, &app::showClientInResults);
    app::setProgramReminders(&reminders);
    app::CalendarFeed calendarFeed(app::CalendarFeed::defaultSettingsFile());
    app::setProgramCalendarFeed(&calendarFeed);

    auto* splash = new app::frmSplash;
    splash->show();
    return QApplication::exec();
}
