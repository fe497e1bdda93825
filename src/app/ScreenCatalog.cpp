#include "app/ScreenCatalog.h"

#include "admin/frmAbout.h"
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
    Screens::define(QStringLiteral("frmSearch"), Screens::Kind::MdiChild, [] { return new search::frmSearch; });
    Screens::define(QStringLiteral("frmResults"), Screens::Kind::MdiChild, [] { return new search::frmResults; });
    Screens::define(QStringLiteral("frmPipeline"), Screens::Kind::MdiChild, [] { return new search::frmPipeline; });
    Screens::define(QStringLiteral("frmAdd"), Screens::Kind::MdiChild, [] { return new clients::frmAdd; });
    Screens::define(QStringLiteral("frmOptions"), Screens::Kind::MdiChild, [] { return new admin::frmOptions; });
    Screens::define(QStringLiteral("frmUserAccounts"), Screens::Kind::MdiChild,
                    [] { return new admin::frmUserAccounts; });
    Screens::define(QStringLiteral("frmAbout"), Screens::Kind::TopLevel, [] { return new admin::frmAbout; });
    Screens::define(QStringLiteral("frmUser"), Screens::Kind::TopLevel, [] { return new frmUser; });
    Screens::define(QStringLiteral("MDIForm1"), Screens::Kind::TopLevel, [] { return new MDIForm1; });
    Screens::define(QStringLiteral("frmTodaysevents"), Screens::Kind::TopLevel, [] { return new frmTodaysevents; });
}

} // namespace app
