#pragma once

namespace search {

class frmResults;

// Administrators' command: gives the clients of the selected grid rows (the current
// row's when none is selected) another owner, picked from the accounts, all at once.
// When another desk changed one of them since it was shown, the user is asked as for
// any save over someone else's change: reload that client, reassign it anyway, or
// leave everything as it was.
void reassignSelectedClients(frmResults* screen);

} // namespace search
