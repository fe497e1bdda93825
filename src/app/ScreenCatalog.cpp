#include "app/ScreenCatalog.h"

#include "admin/frmAbout.h"
#include "admin/frmOptions.h"
#include "admin/frmUserAccounts.h"
#include "ui/Screens.h"

namespace app {

void defineScreens()
{
    using ui::Screens;
    // Screens are added here as they are built, one line each.
    Screens::define(QStringLiteral("frmOptions"), Screens::Kind::MdiChild, [] { return new admin::frmOptions; });
    Screens::define(QStringLiteral("frmUserAccounts"), Screens::Kind::MdiChild,
                    [] { return new admin::frmUserAccounts; });
    Screens::define(QStringLiteral("frmAbout"), Screens::Kind::TopLevel, [] { return new admin::frmAbout; });
}

} // namespace app
