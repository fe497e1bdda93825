#pragma once

namespace ui {

// Lets the data layer ask the user for the database server's password when neither
// the data source nor libpq's password file gives one. The answer lives in memory
// for the rest of the run only.
void installServerPasswordPrompt();

} // namespace ui
