#pragma once

namespace app {

// Tells the screen registry how to load every screen of the program.
void defineScreens();

} // namespace app
