#include "ui/Look.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace ui {

QColor colorFromBgr(quint32 bgr)
{
    if (bgr & 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (bgr & 0xFFu) {
        case 0x05: // window background
            return palette.color(QPalette::Base);
        case 0x0A: // active border
        case 0x0F: // button face
            return palette.color(QPalette::Window);
        case 0x08: // window text
            return palette.color(QPalette::WindowText);
        default:
            return palette.color(QPalette::Window);
        }
    }
    return QColor(static_cast<int>(bgr & 0xFFu), static_cast<int>((bgr >> 8) & 0xFFu),
                  static_cast<int>((bgr >> 16) & 0xFFu));
}

int twipsToPixels(int twips)
{
    // 15 twips to the pixel at the standard 96 logical dots per inch.
    return (twips * 96 + 720) / 1440;
}

void setBackground(QWidget* widget, quint32 bgr)
{
    QPalette palette = widget->palette();
    const QColor color = colorFromBgr(bgr);
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setForeground(QWidget* widget, quint32 bgr)
{
    QPalette palette = widget->palette();
    const QColor color = colorFromBgr(bgr);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

namespace {

// The screens name the classic desktop faces; on Linux their metric twins keep
// every caption the width it was laid out for.
QString installedFamily(const QString& family)
{
    if (family.contains(QLatin1String("Times")))
        return QStringLiteral("Liberation Serif");
    if (family.contains(QLatin1String("Sans Serif")) || family == QLatin1String("Arial"))
        return QStringLiteral("Liberation Sans");
    return family;
}

} // namespace

QFont namedFont(const QString& family, double pointSize, bool bold)
{
    QFont font(installedFamily(family));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setStyleHint(family.contains(QLatin1String("Times")) ? QFont::Serif : QFont::SansSerif);
    return font;
}

QFont sansBold(double pointSize)
{
    return namedFont(QStringLiteral("MS Sans Serif"), pointSize, true);
}

void nameControl(QWidget* control, QLabel* label)
{
    label->setBuddy(control);
    QString name = label->text();
    name.remove(u'&');
    name.remove(u':');
    nameControl(control, name.simplified());
}

void nameControl(QWidget* control, const QString& accessibleName)
{
    control->setAccessibleName(accessibleName);
    // A composite control (a picker: tick box and editor) is announced through the
    // parts that take the focus, so they carry its name.
    for (QWidget* part : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (part->focusPolicy() != Qt::NoFocus && part->accessibleName().isEmpty())
            part->setAccessibleName(accessibleName);
    }
}

} // namespace ui
