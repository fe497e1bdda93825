#pragma once

namespace search {

class frmResults;

// The results screen's "Merge Both…": opens the merge view on the clients of the two
// selected rows. Once merged, the grid loses the row of the client merged away and
// shows the kept one as stored.
void mergeSelectedClients(frmResults* screen);

} // namespace search
