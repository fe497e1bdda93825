#include "app/ScreenCatalog.h"

#include "ui/Screens.h"

namespace app {

void defineScreens()
{
    using ui::Screens;
    // Screens are added here as they are built, one line each.
}

} // namespace app
