#pragma once

#include "ui/PackedRows.h"

namespace ui {

// Where a grid too large to hold reads its rows from, a window at a time, as they come
// into view (see GridModel::showWindowedRows).
class RowWindowSource {
public:
    virtual ~RowWindowSource() = default;
    // Rows first to first + count - 1 of the shown order, with their notes; fewer at
    // the end (or none when they cannot be read).
    virtual PackedRows readRows(int first, int count) = 0;
    // Rows moved (one was removed): whatever the source noted about where rows stand
    // is void.
    virtual void forgetPositions() = 0;
};

} // namespace ui
