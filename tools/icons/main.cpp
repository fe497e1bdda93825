// quorvendale-icons: draws the launcher icons from the program's own emblem.
//
//   quorvendale-icons ICON_THEME_DIR NAME SIZE...
//
// Writes ICON_THEME_DIR/scalable/apps/NAME.svg and ICON_THEME_DIR/SxS/apps/NAME.png for
// every size S, laid out as the hicolor icon theme expects.

#include "app/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>
#include <QTextStream>

namespace {

// The size and the view box are the same square, so the painter draws in 256 user units.
constexpr int kSvgSide = 256;

// Fails when the folder cannot be made or the painter cannot start; otherwise end() reports
// whether the drawing was written.
bool writeSvg(const QString& themeDir, const QString& name)
{
    const QString folder = themeDir + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(folder))
        return false;
    QSvgGenerator svg;
    svg.setFileName(folder + QLatin1Char('/') + name + QStringLiteral(".svg"));
    svg.setSize(QSize(kSvgSide, kSvgSide));
    svg.setViewBox(QRect(0, 0, kSvgSide, kSvgSide));
    svg.setTitle(QStringLiteral("Quorvendale"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    app::artwork::paintProgramIcon(painter, kSvgSide);
    return painter.end();
}

bool writePng(const QString& themeDir, const QString& name, int side)
{
    // Both %1 markers take the side, so 48 gives "/48x48/apps".
    const QString folder = themeDir + QStringLiteral("/%1x%1/apps").arg(side);
    // The save is not attempted when the folder cannot be made.
    return QDir().mkpath(folder) &&
           app::artwork::programIcon(side).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
}

} // namespace

int main(int argc, char* argv[])
{
    // Runs during the build, where there may be no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTextStream err(stderr);
    // Drops the program's own name. The theme folder, the name and at least one size are required.
    const QStringList args = application.arguments().mid(1);
    if (args.size() < 3) {
        err << "usage: quorvendale-icons ICON_THEME_DIR NAME SIZE..." << Qt::endl;
        // Usage errors exit with 2, while write failures exit with 1.
        return 2;
    }
    const QString themeDir = args.at(0);
    const QString name = args.at(1);
    if (!writeSvg(themeDir, name)) {
        err << "could not write the scalable icon under " << themeDir << Qt::endl;
        return 1;
    }
    // Sizes are checked only after the SVG has been written. The first bad or unwritable size
    // stops the loop, and the PNGs already written stay.
    for (const QString& size : args.mid(2)) {
        bool isNumber = false;
        const int side = size.toInt(&isNumber);
        if (!isNumber || side <= 0 || !writePng(themeDir, name, side)) {
            err << "could not write the icon of size " << size << Qt::endl;
            return 1;
        }
    }
    return 0;
}
