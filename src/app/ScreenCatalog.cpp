#include "app/ScreenCatalog.h"

#include "app/frmTodaysevents.h"
#include "ui/Screens.h"

namespace app {

void defineScreens()
{
    using ui::Screens;
    // Screens are added here as they are built, one line each.
    Screens::define(QStringLiteral("frmTodaysevents"), Screens::Kind::TopLevel, [] { return new frmTodaysevents; });
}

} // namespace app
