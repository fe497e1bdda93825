#pragma once

#include "ui/ScreenId.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QMdiArea;

namespace ui {

// Each screen of the program exists at most once. show() loads it when it is not
// open (constructing it is its load step), hide() keeps it with its contents, and
// close() discards it so that the next show() loads it afresh. Screens of kind
// MdiChild live inside the main window's workspace.
class Screens {
public:
    enum class Kind { MdiChild, TopLevel };
    using Factory = std::function<QWidget*()>;

    static void define(Screen screen, Kind kind, Factory factory);
    static bool isDefined(Screen screen);
    static void setWorkspace(QMdiArea* workspace);

    static QWidget* show(Screen screen);
    // Shows a dialog screen modally; returns when it has been hidden or closed.
    static void showModal(Screen screen);
    // Loads without showing (a screen that must exist before it is seen).
    static QWidget* load(Screen screen);
    static void hide(Screen screen);
    static void close(Screen screen);
    static bool isOpen(Screen screen);
    static QWidget* find(Screen screen);
    template <typename T> static T* find(Screen screen) { return qobject_cast<T*>(find(screen)); }

    // How a modal screen is run; tests replace it so that nothing blocks.
    using ModalRunner = std::function<void(QWidget*)>;
    static void setModalRunner(ModalRunner runner);
    static void runModal(QWidget* dialog);

    static void closeAll();
};

} // namespace ui
