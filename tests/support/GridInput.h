#pragma once

#include <Qt>

class QAbstractItemModelTester;

namespace ui {
class Grid;
}

// Clicks on a grid the way a user does: a real mouse press and release on the cell's place
// in the view (row 0 is the header row), so the view's own selection and signals run.
// The cell is scrolled into sight first.
void clickGridCell(ui::Grid* grid, int row, int col, Qt::KeyboardModifiers modifiers = {});
void doubleClickGridCell(ui::Grid* grid, int row, int col);

// Watches the grid's model for broken model rules (bad indexes, unannounced row changes)
// for as long as the grid lives; a broken rule fails the running test.
QAbstractItemModelTester* watchGridModel(ui::Grid* grid);
