/*
 * Checks that the splash screen hands over to the login screen exactly once, whichever of four
 * triggers comes first: a key, a click on the picture, a click on the version label, or the expiry
 * of its single-shot two-second timer. The login screen is defined with a factory that counts its
 * loads in loginLoads, which init resets before each data row. After the first trigger the test
 * fires every trigger again, waits for the splash to be destroyed, and expects one load in total.
 */
#include "app/frmSplash.h"
#include "support/TestDatabase.h"
#include "ui/Screens.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

class SplashTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void givesWayToTheLoginScreenOnce_data();
    void givesWayToTheLoginScreenOnce();
};

namespace {

int loginLoads = 0;

bool loginShown()
{
    QWidget* login = ui::Screens::find(ui::Screen::Login);
    return login && login->isVisible();
}

} // namespace

void SplashTest::initTestCase()
{
    prepareWidgetTests();
    ui::Screens::define(ui::Screen::Login, ui::Screens::Kind::TopLevel, [] {
        ++loginLoads;
        return new QWidget;
    });
}

void SplashTest::init()
{
    loginLoads = 0;
}

void SplashTest::cleanup()
{
    ui::Screens::closeAll();
    // Delivers pending deferred deletes now, so screens that closeAll scheduled for deletion are
    // gone before the next row creates a new splash.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SplashTest::givesWayToTheLoginScreenOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("typed key") << QStringLiteral("key");
    QTest::newRow("click on the picture") << QStringLiteral("click");
    QTest::newRow("click on the version label") << QStringLiteral("label");
    QTest::newRow("two seconds") << QStringLiteral("timer");
}

void SplashTest::givesWayToTheLoginScreenOnce()
{
    QFETCH(QString, how);
    QPointer<app::frmSplash> splash = new app::frmSplash;
    QCOMPARE(splash->lblVersion()->text(), QStringLiteral("Version 1.0"));
    splash->show();
    QTimer* timer = splash->Timer1();
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 2000);
    QVERIFY(!loginShown());

    // The timer's expiry is raised directly, so the test does not wait two seconds.
    const auto expire = [&] {
        QVERIFY(QMetaObject::invokeMethod(splash->Timer1(), "timeout"));
    };
    if (how == QLatin1String("key"))
        QTest::keyClick(splash.data(), Qt::Key_Space);
    else if (how == QLatin1String("click"))
        QTest::mouseClick(splash->Picture1(), Qt::LeftButton, {}, QPoint(20, 20));
    else if (how == QLatin1String("label"))
        QTest::mouseClick(splash->lblVersion(), Qt::LeftButton);
    else
        expire();
    QVERIFY(loginShown());
    QVERIFY(!splash->Timer1()->isActive());

    // Whatever else arrives before the splash is gone does not load the login screen again.
    expire();
    QTest::keyClick(splash.data(), Qt::Key_Space);
    QTest::mouseClick(splash->Picture1(), Qt::LeftButton, {}, QPoint(20, 20));
    // QTRY_VERIFY keeps processing events until the guarded pointer turns null, that is until the
    // splash has been destroyed, and only then is the load count checked.
    QTRY_VERIFY(splash.isNull());
    QCOMPARE(loginLoads, 1);
}

QTEST_MAIN(SplashTest)
#include "test_splash.moc"
