#pragma once

class QWidget;

namespace admin {

// Gives a screen shown inside the main window's workspace a fixed frame without
// minimise and maximise buttons, sized to fit its contents, and centres it in the
// workspace. Does nothing for a screen shown on its own.
void settleInWorkspace(QWidget* screen);

} // namespace admin
