#pragma once

namespace ui {

// The wait cursor for as long as the object lives: for a short wait on the window's
// own thread (a sort of many rows). Work that may take longer runs through
// ui::LongWork, which shows it too.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace ui
