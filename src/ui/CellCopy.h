#pragma once

class QAbstractItemView;

namespace ui {

// Gives every cell of the view a context menu with "Copy", and Ctrl+C for the same
// from the keyboard: the cell's text goes to the clipboard.
void addCellCopy(QAbstractItemView* view);

} // namespace ui
