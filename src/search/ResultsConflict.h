#pragma once

#include "data/clients/ClientUpdates.h"

#include <QString>

namespace search {

class frmResults;

// When a save or delete on the results screen finds that someone else (another user,
// or this user in another window) changed the client after the grid read it.

// "Asha changed this client on 05 Mar 2007 at 3:07 PM, after it was shown here."
QString describeChangeMeanwhile(const data::RowChange& change);

// Asks whether to reload the stored client (what was typed is dropped) or to save
// the typed values over the other change; Cancel keeps the typed values unsaved.
enum class ChangeChoice { Reload, Overwrite, Cancel };
ChangeChoice askReloadOrOverwrite(frmResults* screen, const data::RowChange& change);

// Whether to delete the client all the same.
bool askDeleteAnyway(frmResults* screen, const data::RowChange& change);

// The client's grid row (0 when it has none) as the version the grid holds.
qint64 shownVersion(const frmResults* screen, int row);
void setShownVersion(frmResults* screen, int row, qint64 version);

// Reads the client of grid row `row` as stored now, puts it into the row and shows it
// in the panel in view mode; what was typed into the panel is dropped. A client gone
// meanwhile is reported.
void showStoredClient(frmResults* screen, int row);

} // namespace search
