#include "app/ScreenCatalog.h"

#include "app/MDIForm1.h"
#include "app/frmUser.h"
#include "ui/Screens.h"

namespace app {

void defineScreens()
{
    using ui::Screens;
    // Screens are added here as they are built, one line each.
    Screens::define(QStringLiteral("frmUser"), Screens::Kind::TopLevel, [] { return new frmUser; });
    Screens::define(QStringLiteral("MDIForm1"), Screens::Kind::TopLevel, [] { return new MDIForm1; });
}

} // namespace app
