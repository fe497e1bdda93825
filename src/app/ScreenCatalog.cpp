/*
 * Registers each of the program's screens with the screen registry: how to build it, and whether
 * it opens inside the main window as an MDI child or as a window of its own. Nothing is built
 * here; each lambda only creates its window when the registry calls it, so every call creates a
 * new, unparented instance.
 */
#include "app/ScreenCatalog.h"

#include "admin/frmAbout.h"
#include "admin/frmDeletedClients.h"
#include "admin/frmOptions.h"
#include "admin/frmUserAccounts.h"
#include "app/MDIForm1.h"
#include "app/frmTodaysevents.h"
#include "app/frmUser.h"
#include "clients/frmAdd.h"
#include "search/frmPipeline.h"
#include "search/frmResults.h"
#include "search/frmSearch.h"
#include "ui/Screens.h"

namespace app {

void defineScreens()
{
    using ui::Screens;
    // Screens are added here as they are built, one line each.
    Screens::define(ui::Screen::Search, Screens::Kind::MdiChild, [] { return new search::frmSearch; });
    Screens::define(ui::Screen::Results, Screens::Kind::MdiChild, [] { return new search::frmResults; });
    Screens::define(ui::Screen::Pipeline, Screens::Kind::MdiChild, [] { return new search::frmPipeline; });
    Screens::define(ui::Screen::AddClient, Screens::Kind::MdiChild, [] { return new clients::frmAdd; });
    Screens::define(ui::Screen::Options, Screens::Kind::MdiChild, [] { return new admin::frmOptions; });
    Screens::define(ui::Screen::UserAccounts, Screens::Kind::MdiChild, [] { return new admin::frmUserAccounts; });
    // The About box, the login screen, the main window and today's schedule are separate top-level
    // windows; every other screen lives inside the main window.
    Screens::define(ui::Screen::About, Screens::Kind::TopLevel, [] { return new admin::frmAbout; });
    Screens::define(ui::Screen::Login, Screens::Kind::TopLevel, [] { return new frmUser; });
    Screens::define(ui::Screen::MainWindow, Screens::Kind::TopLevel, [] { return new MDIForm1; });
    Screens::define(ui::Screen::DeletedClients, Screens::Kind::MdiChild, [] { return new admin::frmDeletedClients; });
    Screens::define(ui::Screen::TodaysEvents, Screens::Kind::TopLevel, [] { return new frmTodaysevents; });
}

} // namespace app
