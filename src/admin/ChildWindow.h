#pragma once

class QSize;
class QWidget;

namespace admin {

// Gives a screen a fixed size: the size it was designed with, or more where the
// desktop's fonts need it. Inside the main window's workspace it also gets a frame
// without minimise and maximise buttons and is centred there.
void settleInWorkspace(QWidget* screen, const QSize& designedSize);

} // namespace admin
