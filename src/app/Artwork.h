#pragma once

#include <QPixmap>
#include <QSize>

class QPainter;

// The program's own pictures, drawn rather than shipped as files.
namespace app::artwork {

QPixmap splashPicture(const QSize& size);
// The program's emblem for window frames.
QPixmap programIcon(int side);
// The same emblem painted onto any device (the launcher's scalable icon is drawn
// through this), filling a square of the given side at the painter's origin.
void paintProgramIcon(QPainter& painter, qreal side);
// Shown at the top left of the main window's empty workspace.
QPixmap workspacePicture();

// The toolbar icons, square, of the given side in pixels.
QPixmap addClientIcon(int side);
QPixmap searchClientIcon(int side);
QPixmap followUpsIcon(int side);

} // namespace app::artwork
