#pragma once

#include <functional>

namespace app {

// Ends the program at once: every event loop stops, nothing is asked first.
void endProgram();

// Tests replace the ending so that their process goes on; an empty function restores it.
void setProgramEnder(std::function<void()> ender);

} // namespace app
