#include "app/ScreenCatalog.h"

#include "clients/frmAdd.h"
#include "ui/Screens.h"

namespace app {

void defineScreens()
{
    using ui::Screens;
    // Screens are added here as they are built, one line each.
    Screens::define(QStringLiteral("frmAdd"), Screens::Kind::MdiChild, [] { return new clients::frmAdd; });
}

} // namespace app
