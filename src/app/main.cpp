#include "app/ScreenCatalog.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvendale"));
    app::defineScreens();
    return 0;
}
