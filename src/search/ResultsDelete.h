#pragma once

namespace search {

class frmResults;

// Asks, removes the client shown in the panel (at grid row `row`, 0 when it is in no
// row) from the database and its row from the grid, then shows the first row's client.
void deleteShownClient(frmResults* screen, int row);

// What the results screen shows after a delete: the first row's client in view
// mode (an empty panel when no row is left), the count and whole-row selection from
// then on.
void showAfterDelete(frmResults* screen);

} // namespace search
