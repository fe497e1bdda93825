/*
 * Draws the program's pictures with QPainter at run time: a splash picture, the emblem as a window
 * icon or painted onto any device, a workspace picture with the name beside the emblem, and three
 * toolbar icons. One shared routine draws the emblem as a ring, three rising bars and a tail
 * stroke, all scaled from the shorter side of the box it is given, so every emblem size comes from
 * the same drawing. Icons start from a transparent pixmap so that only the drawn shapes show. The
 * splash picture needs no such start because its gradient covers the whole area. Most shapes are
 * placed as fractions of the requested side or area, so the pictures follow the size asked for.
 */
#include "app/Artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace app::artwork {
namespace {

const QColor kGold(0xE8, 0xB9, 0x4A);
const QColor kPaper(0xF4, 0xF1, 0xEA);

// A newly constructed QPixmap has undefined contents, so it is filled with transparency before
// drawing; any part left unpainted then shows whatever lies behind the icon.
QPixmap transparentPixmap(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A ring with rising bars inside: leads climbing towards a sale.
void drawEmblem(QPainter& painter, const QRectF& box, const QColor& ring, const QColor& bars)
{
    // The emblem stays circular in any box because it uses the shorter side and centres a square
    // of that side. For example, a 100×60 box gives a 60-pixel square with 20 pixels spare on each
    // side.
    const qreal side = std::min(box.width(), box.height());
    const QRectF circle(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.setPen(QPen(ring, side * 0.07));
    painter.setBrush(Qt::NoBrush);
    // The ring is inset by 5% of the side on each edge. Its 7% pen is centred on the path and
    // spreads 3.5% outwards, so the stroke stays inside the square.
    painter.drawEllipse(circle.adjusted(side * 0.05, side * 0.05, -side * 0.05, -side * 0.05));

    painter.setPen(Qt::NoPen);
    painter.setBrush(bars);
    const qreal barWidth = side * 0.12;
    // The bars share a baseline 72% down, are 12% wide and step 17% apart, which leaves 5% gaps.
    // With a side of 100, the bars start at x 26, 43 and 60 and their tops sit at y 54, 42 and 28.
    const qreal base = circle.top() + side * 0.72;
    const qreal heights[] = {0.18, 0.30, 0.44};
    for (int i = 0; i < 3; ++i) {
        const qreal left = circle.left() + side * (0.26 + i * 0.17);
        painter.drawRect(QRectF(left, base - side * heights[i], barWidth, side * heights[i]));
    }
    // The arrow that leaves the ring, like the tail of a Q.
    QPainterPath tail;
    // With a side of 100, the stroke starts at (62, 66), about 20 pixels from the centre and so
    // inside the ring. It ends at (98, 98), outside the ring's 45-pixel radius, so it crosses the
    // ring outwards.
    tail.moveTo(circle.left() + side * 0.62, circle.top() + side * 0.66);
    tail.lineTo(circle.left() + side * 0.98, circle.top() + side * 0.98);
    painter.setPen(QPen(ring, side * 0.08, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(tail);
}

} // namespace

QPixmap splashPicture(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pixmap is not made transparent first, because fillRect with the gradient covers every
    // pixel of this area.
    const QRectF area(QPointF(0, 0), QSizeF(size));

    QLinearGradient sky(area.topLeft(), area.bottomRight());
    sky.setColorAt(0.0, QColor(0x12, 0x3E, 0x52));
    sky.setColorAt(1.0, QColor(0x14, 0x1F, 0x38));
    painter.fillRect(area, sky);

    // Soft rising curve across the lower part.
    QPainterPath hill;
    // The hill is a closed shape. It starts at the bottom left, curves up to 55% of the height at
    // the right edge, runs down that edge and closes along the bottom. Its white has an alpha of
    // 22 out of 255, so it only lightens the gradient.
    hill.moveTo(0, area.height());
    hill.cubicTo(area.width() * 0.35, area.height() * 0.70, area.width() * 0.65, area.height() * 0.95, area.width(),
                 area.height() * 0.55);
    hill.lineTo(area.width(), area.height());
    hill.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 22));
    painter.drawPath(hill);

    // The emblem's side is 46% of the height, and its box starts at 7% of the width and 16% of the
    // height. For a 600×300 picture that gives a 138-pixel emblem with its corner at (42, 48).
    const qreal emblemSide = area.height() * 0.46;
    drawEmblem(painter, QRectF(area.width() * 0.07, area.height() * 0.16, emblemSide, emblemSide), kGold, kPaper);

    QFont title(QStringLiteral("Georgia"));
    title.setStyleHint(QFont::Serif);
    title.setPixelSize(static_cast<int>(area.height() * 0.17));
    title.setBold(true);
    const QString name = QStringLiteral("Quorvendale");
    // The text starts a quarter of an emblem side past the emblem, and room keeps a 5% margin at
    // the right. For 600×300 this gives textLeft = 42 + 172.5 = 214.5 and room = 600 − 214.5 − 30
    // = 355.5.
    const qreal textLeft = area.width() * 0.07 + emblemSide * 1.25;
    const qreal room = area.width() - textLeft - area.width() * 0.05;
    // Whatever serif face the desktop substitutes, the name stays inside the picture.
    while (title.pixelSize() > 8 && QFontMetricsF(title).horizontalAdvance(name) > room)
        title.setPixelSize(title.pixelSize() - 1);
    painter.setFont(title);
    painter.setPen(kPaper);
    const QRectF textArea(textLeft, area.height() * 0.16, room, emblemSide);
    // The title is bottom-aligned in the upper 55% of the text area, and the subtitle below starts
    // 62% down, top-aligned and 2 px in. This leaves a gap of 7% of the emblem's side between the
    // two lines.
    painter.drawText(textArea.adjusted(0, 0, 0, -emblemSide * 0.45), Qt::AlignLeft | Qt::AlignBottom, name);

    QFont subtitle(QStringLiteral("Arial"));
    subtitle.setStyleHint(QFont::SansSerif);
    subtitle.setPixelSize(static_cast<int>(area.height() * 0.065));
    painter.setFont(subtitle);
    painter.setPen(kGold);
    painter.drawText(textArea.adjusted(2, emblemSide * 0.62, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Leads, contacts and follow-ups"));
    return pixmap;
}

QPixmap programIcon(int side)
{
    QPixmap pixmap = transparentPixmap(QSize(side, side));
    QPainter painter(&pixmap);
    // The drawing is delegated to paintProgramIcon so that the pixmap and any other device receive
    // the same emblem.
    paintProgramIcon(painter, side);
    return pixmap;
}

void paintProgramIcon(QPainter& painter, qreal side)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The emblem box is 92% of the side. For a side of 100 the tail ends near 90.2 and its round
    // cap, 3.7 px in radius, reaches about 93.8, so it stays inside the icon.
    drawEmblem(painter, QRectF(0, 0, side * 0.92, side * 0.92), QColor(0xC8, 0x93, 0x2A), QColor(0x2F, 0x5D, 0x8A));
}

QPixmap workspacePicture()
{
    QFont title(QStringLiteral("Georgia"));
    title.setStyleHint(QFont::Serif);
    title.setPixelSize(30);
    title.setBold(true);
    const QString name = QStringLiteral("Quorvendale");
    // The name is measured before the pixmap exists, because the pixmap's width depends on it. The
    // measured advance is truncated to an int and given 8 pixels of slack.
    const int textWidth = static_cast<int>(QFontMetricsF(title).horizontalAdvance(name)) + 8;

    QPixmap pixmap = transparentPixmap(QSize(72 + textWidth, 72));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 48-pixel emblem at (12, 12) sits centred in a 72-pixel square, and the text area starts
    // right after that square.
    drawEmblem(painter, QRectF(12, 12, 48, 48), QColor(0xA8, 0x8A, 0x44), QColor(0x80, 0x80, 0x80));
    painter.setFont(title);
    painter.setPen(QColor(0x78, 0x78, 0x78));
    painter.drawText(QRectF(72, 0, textWidth, 72), Qt::AlignLeft | Qt::AlignVCenter, name);
    return pixmap;
}

QPixmap addClientIcon(int side)
{
    QPixmap pixmap = transparentPixmap(QSize(side, side));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2F, 0x5D, 0x8A));
    // The head is a circle, and the body is the upper half of an ellipse: Qt counts chord angles
    // in sixteenths of a degree, so 180 * 16 is a half turn. The ellipse runs from 0.46 to 1.26 of
    // the side, so the half drawn spans 0.46 to 0.86 and stays inside the icon.
    painter.drawEllipse(QRectF(s * 0.14, s * 0.06, s * 0.36, s * 0.36));
    painter.drawChord(QRectF(s * 0.0, s * 0.46, s * 0.64, s * 0.80), 0, 180 * 16);
    painter.setBrush(QColor(0x2E, 0x8B, 0x3A));
    // The two bars cross at the same centre, (0.76, 0.60) of the side, and form a plus sign.
    painter.drawRect(QRectF(s * 0.70, s * 0.38, s * 0.12, s * 0.44));
    painter.drawRect(QRectF(s * 0.54, s * 0.54, s * 0.44, s * 0.12));
    return pixmap;
}

QPixmap searchClientIcon(int side)
{
    QPixmap pixmap = transparentPixmap(QSize(side, side));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    painter.setBrush(QColor(0xDD, 0xEE, 0xF8));
    // std::max keeps the rim visible on small icons. A side of 10 would give a 1.2 px pen, which
    // is raised to 1.5.
    painter.setPen(QPen(QColor(0x2F, 0x5D, 0x8A), std::max(1.5, s * 0.12)));
    painter.drawEllipse(QRectF(s * 0.10, s * 0.08, s * 0.54, s * 0.54));
    painter.setPen(QPen(QColor(0x6B, 0x4A, 0x2A), std::max(2.0, s * 0.18), Qt::SolidLine, Qt::RoundCap));
    // The lens circle has its centre at (0.37, 0.35) of the side and a radius of 0.27. The handle
    // starts at (0.60, 0.60), about 0.34 from that centre, just past the rim, and its round cap
    // reaches back over the rim.
    painter.drawLine(QPointF(s * 0.60, s * 0.60), QPointF(s * 0.88, s * 0.88));
    return pixmap;
}

QPixmap followUpsIcon(int side)
{
    QPixmap pixmap = transparentPixmap(QSize(side, side));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    const QRectF page(s * 0.06, s * 0.14, s * 0.88, s * 0.80);
    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(page);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC0, 0x39, 0x2B));
    // The band is drawn with no pen from the page's top edge, so it covers the page's top border
    // line across the width.
    painter.drawRect(QRectF(page.left(), page.top(), page.width(), s * 0.24));
    painter.setBrush(QColor(0x2F, 0x5D, 0x8A));
    // The cells are 0.14 wide on steps of 0.24, leaving 0.10 gaps. The last column ends at 0.80
    // and the last row at 0.84, both inside the page, which ends at 0.94.
    const qreal cell = s * 0.14;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col)
            painter.drawRect(QRectF(s * 0.18 + col * s * 0.24, s * 0.48 + row * s * 0.22, cell, cell));
    }
    return pixmap;
}

} // namespace app::artwork
