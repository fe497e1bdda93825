#pragma once

#include <QColor>
#include <QFont>

class QWidget;
class QLabel;

namespace ui {

// Colours are written as in the screen descriptions, &H00BBGGRR& (blue, green, red);
// &H80...& values name system colours.
QColor vbColor(quint32 bgr);

// Sizes are given in twips (1/1440 inch).
int twipsToPixels(int twips);

void setBackground(QWidget* widget, quint32 bgr);
void setForeground(QWidget* widget, quint32 bgr);

// A font by the family the screen names; the desktop substitutes its metric twin.
QFont namedFont(const QString& family, double pointSize, bool bold);
// The bold sans-serif face most captions and boxes of the screens use.
QFont sansBold(double pointSize = 8.25);

// Gives an input control a name a screen reader can speak, and links the label to it.
void nameControl(QWidget* control, QLabel* label);
void nameControl(QWidget* control, const QString& accessibleName);

} // namespace ui
