/*
 * Tests the About screen opened through the screen registry. It checks the screen's texts and that
 * it is not modal. It checks that Enter, keypad Enter and Esc hide and delete it, so the next show
 * loads it anew. It checks that System Info looks tools up and starts them through a fake
 * launcher, and reports failure in an Ok message box. Each test starts with no recorded messages
 * and ends with every screen closed.
 */
#include "admin/SystemInfo.h"
#include "admin/frmAbout.h"
#include "app/ScreenCatalog.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

// A PATH that holds only the given programs, remembering every name looked for.
struct FakeSystem {
    QStringList onPath;
    bool starts = true;
    QStringList askedFor;
    QStringList started;

    admin::SystemInfoLauncher launcher()
    {
        return {[this](const QString& name) {
                    askedFor << name;
                    return onPath.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
                },
                [this](const QString& path) {
                    started << path;
                    return starts;
                }};
    }
};

admin::frmAbout* showAbout()
{
    // Null when the About screen's widget is not an admin::frmAbout.
    return qobject_cast<admin::frmAbout*>(ui::Screens::show(ui::Screen::About));
}

} // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        prepareWidgetTests();
        app::defineScreens();
    }
    void init() { ui::MessageBox::clearShown(); }
    void cleanup() { ui::Screens::closeAll(); }

    void showsTitleAndVersion();
    void keysClose_data();
    void keysClose();
    void systemInfo_data();
    void systemInfo();
};

void AboutBoxTest::showsTitleAndVersion()
{
    admin::frmAbout* about = showAbout();
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("About Quorvendale"));
    QCOMPARE(about->lblTitle()->text(), QStringLiteral("Quorvendale"));
    QCOMPARE(about->lblVersion()->text(), QStringLiteral("Version 1.0.0"));
    QVERIFY(about->lblDescription()->text().startsWith(QStringLiteral(":quorvendale: helps you streamline")));
    QCOMPARE(about->cmdSysInfo()->text(), QStringLiteral("&System Info..."));
    QVERIFY(!about->isModal());
}

void AboutBoxTest::keysClose_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void AboutBoxTest::keysClose()
{
    QFETCH(int, key);
    QPointer<admin::frmAbout> about = showAbout();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // Sends the key where a real keystroke would arrive: to the focused child, or to the box
    // itself when nothing has focus.
    QTest::keyClick(about->focusWidget() ? about->focusWidget() : about.data(), Qt::Key(key));
    QVERIFY(!about->isVisible());
    // Closing only schedules deletion; delivering the pending deferred deletes lets the QPointer
    // show that the box is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(about.isNull());
    QVERIFY(!ui::Screens::isOpen(ui::Screen::About));
    // The next opening loads a fresh box.
    QVERIFY(showAbout());
}

void AboutBoxTest::systemInfo_data()
{
    QTest::addColumn<QStringList>("onPath");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("expectStarted");
    // Neither name on this PATH is expected to start, so the box must report itself unavailable.
    QTest::newRow("no known tool") << QStringList{"msinfo32", "evil-tool"} << true << QString();
    QTest::newRow("tool fails to start") << QStringList{"kinfocenter"} << false << "/usr/bin/kinfocenter";
    // Both names are on this PATH, yet only hardinfo is expected to start.
    QTest::newRow("first known tool wins")
        << QStringList{"gnome-system-monitor", "hardinfo"} << true << "/usr/bin/hardinfo";
}

void AboutBoxTest::systemInfo()
{
    QFETCH(QStringList, onPath);
    QFETCH(bool, starts);
    QFETCH(QString, expectStarted);
    FakeSystem system{onPath, starts, {}, {}};
    admin::frmAbout* about = showAbout();
    about->setSystemInfoLauncher(system.launcher());
    QTest::mouseClick(about->cmdSysInfo(), Qt::LeftButton);

    // Every name the box looked up must be one of the known programs, so PATH is never searched
    // for other names.
    for (const QString& name : system.askedFor)
        QVERIFY2(admin::knownSystemInfoPrograms().contains(name), qPrintable(name));
    QCOMPARE(system.started, expectStarted.isEmpty() ? QStringList() : QStringList{expectStarted});
    // In the "tool fails to start" row, kinfocenter is found and started, but starts is false. So
    // started holds its path, yet unavailable is true and an Ok-only message is expected.
    const bool unavailable = expectStarted.isEmpty() || !starts;
    QCOMPARE(ui::MessageBox::lastText(), unavailable ? kUnavailable : QString());
    if (unavailable)
        QCOMPARE(ui::MessageBox::shown().constLast().buttons, ui::MessageBox::Buttons::Ok);
    // Neither outcome closes the About box.
    QVERIFY(about->isVisible());
}

QTEST_MAIN(AboutBoxTest)
#include "test_about_box.moc"
