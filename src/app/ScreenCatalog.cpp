#include "app/ScreenCatalog.h"

#include "app/frmTodaysevents.h"
#include "search/frmResults.h"
#include "search/frmSearch.h"
#include "ui/Screens.h"

namespace app {

void defineScreens()
{
    using ui::Screens;
    // Screens are added here as they are built, one line each.
    Screens::define(QStringLiteral("frmSearch"), Screens::Kind::MdiChild, [] { return new search::frmSearch; });
    Screens::define(QStringLiteral("frmResults"), Screens::Kind::MdiChild, [] { return new search::frmResults; });
    Screens::define(QStringLiteral("frmTodaysevents"), Screens::Kind::TopLevel, [] { return new frmTodaysevents; });
}

} // namespace app
