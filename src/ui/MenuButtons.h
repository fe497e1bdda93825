#pragma once

#include <QPushButton>

class QMenu;

namespace ui {

// A button that opens a menu. A menu of a button opens as a popup, and popups are no
// part of the window's tree a screen reader walks: its items could be neither found
// nor read out. This button makes its menu its child there (as a menu bar's menus
// are), and its action opens the menu without waiting for it to close.
class MenuButton : public QPushButton {
    Q_OBJECT
public:
    MenuButton(const QString& text, QWidget* parent);
};

} // namespace ui
