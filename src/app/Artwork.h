#pragma once

#include <QPixmap>
#include <QSize>

// The program's own pictures, drawn rather than shipped as files.
namespace app::artwork {

QPixmap splashPicture(const QSize& size);
// The program's emblem for window frames.
QPixmap programIcon(int side);
// Shown at the top left of the main window's empty workspace.
QPixmap workspacePicture();

// The toolbar icons, square, of the given side in pixels.
QPixmap addClientIcon(int side);
QPixmap searchClientIcon(int side);
QPixmap followUpsIcon(int side);

} // namespace app::artwork
