#pragma once

#include <vector>

namespace search {

class frmResults;
struct MassChoice;

// Grid rows (1 on) of the selection, in grid order, or the current row alone.
std::vector<int> selectedGridRows(const frmResults* screen);

// The results screen's "Change selected…": opens the box that sets the status, the
// follow-up, the city or (Administrators) the owner of the selected rows' clients.
void changeSelectedClients(frmResults* screen);

// Makes the change on the clients of the grid rows as long work (Cancel undoes it
// whole), each client getting the block a recorded interaction without comment
// writes. Clients deleted meanwhile are listed; those changed by someone else since
// they were shown are listed and changed only when the user says so. The changed
// rows, and those left alone, then show what is stored.
void changeClients(frmResults* screen, const std::vector<int>& rows, const MassChoice& choice);

} // namespace search
