#pragma once

namespace search {

class frmResults;

// Asks, removes the client shown in the panel and loads the results again with the
// same filter, showing the first row's client. The screen passed in is gone
// afterwards whenever the results were reloaded.
void deleteShownClient(frmResults* screen);

// What the results screen shows after a delete: the first row's client in view
// mode, renumbered rows, day-first dates and whole-row selection from then on.
void showAfterDelete(frmResults* screen);

} // namespace search
