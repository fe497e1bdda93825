#pragma once

#include <QColor>
#include <QFont>

class QWidget;
class QLabel;

namespace ui {

// The screens write their colours as 0x00BBGGRR numbers (blue, green, red bytes);
// a number with the top bit set (0x800000NN) names a colour of the desktop's palette.
QColor colorFromBgr(quint32 bgr);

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
