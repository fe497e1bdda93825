#pragma once

#include <QColor>
#include <QFont>

class QWidget;
class QLabel;

namespace ui {

// The screens write their colours as 0x00BBGGRR numbers (blue, green, red bytes);
// a number with the top bit set (0x800000NN) names a colour of the desktop's palette.
QColor colorFromBgr(quint32 bgr);

// Colours that several screens share.
inline constexpr quint32 kWhite = 0x00FFFFFF;
inline constexpr quint32 kLightGrey = 0x00E0E0E0;
inline constexpr quint32 kLightYellow = 0x00C0FFFF;
// The dark red of field captions.
inline constexpr quint32 kCaptionRed = 0x00000040;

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
