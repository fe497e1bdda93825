/*
 * Checks the main window MDIForm1: its menus, toolbar and picture icons, which screens each
 * command loads, shows, hides or closes, logout, the follow-up check on first activation and every
 * way of ending the program. initTestCase swaps the working screens for plain QWidgets from
 * defineTestScreen, which count each load in loads and call onLoad. It routes modal screens
 * through a runner that records them in shownModally and only shows them, and it replaces the
 * program ender with a counter. The clock is fixed at kToday, 9:30. init resets those recorders
 * before each test, cleanup closes screens and clears the user and messages, and logIn drives the
 * real login screen as admin and activates the window it opens.
 */
#include "app/MDIForm1.h"
#include "app/ProgramEnd.h"
#include "app/ScreenCatalog.h"
#include "app/frmUser.h"
#include "core/Clock.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/SavedSearches.h"
#include "data/engine/Connection.h"
#include "data/engine/Values.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menusToolbarAndIconsOfferEveryCommand();
    void addClientBringsAddForwardAndHidesSearchAndResults();
    void searchMenuKeepsTheScreenWhileTheIconLoadsItAfresh();
    void followUpsCommandsShowAFreshScreenModally_data();
    void followUpsCommandsShowAFreshScreenModally();
    void iconsPressTheirButtonWhileTheCommandRuns_data();
    void iconsPressTheirButtonWhileTheCommandRuns();
    void toolsAndHelpBringTheirScreensForward();
    void logoutClosesTheWorkingScreensAndShowsAFreshLogin();
    void firstActivationLooksForTodaysFollowUpsOncePerLogin_data();
    void firstActivationLooksForTodaysFollowUpsOncePerLogin();
    void failedFollowUpCountIsReported();
    void everyWayOutEndsTheProgram_data();
    void everyWayOutEndsTheProgram();
};

namespace {

// These are the screens that logout must close. About is left out on purpose, so the logout test
// can show that other top-level screens survive.
const QList<ui::Screen> kWorkingScreens{ui::Screen::Search,       ui::Screen::Results, ui::Screen::AddClient,
                                        ui::Screen::TodaysEvents, ui::Screen::Options, ui::Screen::UserAccounts};
// This is the fixed "today" of core::Clock; the follow-up dates are set relative to it.
const QDate kToday(2026, 3, 5);

// These recorders are shared by the screen factories from defineTestScreen, the modal runner and
// the tests, and init resets them all.
QHash<QString, int> loads;
QStringList shownModally;
std::function<void(const QString&)> onLoad;
int programEnds = 0;

// Each call of the factory counts as one load of the screen, which lets tests tell a fresh screen
// from one brought forward. onLoad runs before the widget exists, so a test can look at the window
// while the command is still running.
void defineTestScreen(ui::Screen screen, ui::Screens::Kind kind)
{
    const QString name = ui::screenName(screen);
    ui::Screens::define(screen, kind, [name] {
        ++loads[name];
        if (onLoad)
            onLoad(name);
        auto* screen = new QWidget;
        screen->setWindowTitle(name);
        return screen;
    });
}

app::MDIForm1* mainWindow()
{
    return ui::Screens::find<app::MDIForm1>(ui::Screen::MainWindow);
}

// A caption as the user reads it: the access key's marker gone, "&&" a plain "&".
QString shownText(const QString& text)
{
    QString shown;
    // Skips each '&' and keeps the character after it. "&Add" becomes "Add", and "A&&B" becomes
    // "A&B" because the second '&' is kept. A lone '&' at the end is kept, because i + 1 < size
    // fails.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

// findChild searches by objectName and returns null if the window has no such action.
QAction* action(const QString& name)
{
    return mainWindow()->findChild<QAction*>(name);
}

// A screen counts as shown only if it exists, is visible within its window and that window is
// visible. If it has a parent widget, that parent must be visible too, so a hidden MDI sub-window
// frame makes its screen count as hidden.
bool isShown(const QString& name)
{
    const std::optional<ui::Screen> named = ui::screenNamed(name);
    QWidget* screen = named ? ui::Screens::find(*named) : nullptr;
    return screen && screen->isVisibleTo(screen->window()) && screen->window()->isVisible() &&
           (!screen->parentWidget() || screen->parentWidget()->isVisible());
}

// The window is also set active directly. Processing events afterwards means activation handlers
// have run before the caller goes on.
void activate(QWidget* window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
}

// Logs in as admin through the real login screen and returns null if no main window appeared.
app::MDIForm1* logIn()
{
    auto* login = qobject_cast<app::frmUser*>(ui::Screens::show(ui::Screen::Login));
    login->txtuser()->setText(QStringLiteral("admin"));
    login->txtPassword()->setText(TestDatabase::adminPassword());
    login->cmdUser()->click();
    app::MDIForm1* window = mainWindow();
    if (window) {
        activate(window);
        // The first-activation check runs once the activation has settled.
        QCoreApplication::processEvents();
    }
    return window;
}

} // namespace

// TodaysEvents and About are top-level, and the rest are MDI children in the workspace.
void MainWindowTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
    for (ui::Screen screen : kWorkingScreens)
        defineTestScreen(screen, screen == ui::Screen::TodaysEvents ? ui::Screens::Kind::TopLevel
                                                                    : ui::Screens::Kind::MdiChild);
    defineTestScreen(ui::Screen::About, ui::Screens::Kind::TopLevel);
    // The runner shows the screen without blocking and records its objectName, so a modal screen
    // neither stalls the test nor goes unseen.
    ui::Screens::setModalRunner([](QWidget* screen) {
        shownModally << screen->objectName();
        screen->show();
    });
    app::setProgramEnder([] { ++programEnds; });
    core::Clock::setFixed(QDateTime(kToday, QTime(9, 30)));
}

void MainWindowTest::init()
{
    loads.clear();
    shownModally.clear();
    onLoad = nullptr;
    programEnds = 0;
}

void MainWindowTest::cleanup()
{
    ui::Screens::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    data::CurrentUser() = {};
    ui::MessageBox::clearShown();
}

// Each menu-bar entry is written as "objectName=caption", followed by its items in the same form.
// A separator has no name or caption and shows up as a bare "=", as after "Import Clients…".
void MainWindowTest::menusToolbarAndIconsOfferEveryCommand()
{
    TestDatabase db;
    app::MDIForm1* window = logIn();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvendale"));

    QStringList menuBar;
    for (QAction* top : window->menuBar()->actions()) {
        QString entry = top->objectName() + u'=' + shownText(top->text());
        if (top->menu()) {
            for (QAction* item : top->menu()->actions())
                entry += u' ' + item->objectName() + u'=' + shownText(item->text());
        }
        menuBar << entry;
    }
    QCOMPARE(menuBar, (QStringList{
                          QStringLiteral("mnuclient=Client submnuAddclient=Add Client submnusearch=Search Client "
                                         "submnuImport=Import Clients… = mnuSavedSearches=Saved Searches "
                                         "submnuExportFollowUps=Export Follow-ups… "
                                         "submnuCalendarFeed=Keep Calendar File Up to Date… "
                                         "submnuSynchronise=Synchronise Now submnuResetCopy=Reset Local Copy…"),
                          QStringLiteral("mnuevents=Today's Followups"),
                          QStringLiteral("mnuPipeline=Pipeline"),
                          QStringLiteral("mnuTools=Tools submnuOptions=Options submnuUseraccounts=User Accounts "
                                         "submnuDeletedClients=Deleted Clients… "
                                         "submnuBackup=Back Up Database… submnuRestore=Restore…"),
                          QStringLiteral("mnuHelp=Help submnuAbout=About"),
                          QStringLiteral("mnuExit=Exit mnuLogout=Logout mnuclose=Close"),
                      }));

    // The saved searches are read each time their menu opens: the user's own and everyone's.
    emit window->mnuSavedSearches()->aboutToShow();
    QCOMPARE(window->mnuSavedSearches()->actions().size(), 1);
    QVERIFY(!window->mnuSavedSearches()->actions().first()->isEnabled());
    {
        // The scope closes the connection before the menu reads the searches again.
        data::ConnectionScope connection;
        data::saveSearch(connection, QStringLiteral("Hot leads"), {}, QStringLiteral("{}"));
        data::saveSearch(connection, QStringLiteral("Someone else's"), QStringLiteral("ravi"), QStringLiteral("{}"));
    }
    emit window->mnuSavedSearches()->aboutToShow();
    QCOMPARE(window->mnuSavedSearches()->actions().size(), 1);
    QCOMPARE(window->mnuSavedSearches()->actions().first()->text(), QStringLiteral("Hot leads (everyone)"));

    // Toolbar buttons 2, 4 and 6 carry the captions, and the three picture frames carry matching
    // tooltips.
    QCOMPARE(window->toolbarButton(2)->text(), QStringLiteral("Add Client"));
    QCOMPARE(window->toolbarButton(4)->text(), QStringLiteral("Search Client"));
    QCOMPARE(window->toolbarButton(6)->text(), QStringLiteral("Today's Schedule"));
    QCOMPARE(window->Picture1()->toolTip(), QStringLiteral("Add Client"));
    QCOMPARE(window->Picture2()->toolTip(), QStringLiteral("Search Client"));
    QCOMPARE(window->Picture3()->toolTip(), QStringLiteral("Today's Followups"));
    // The toolbar buttons themselves run nothing.
    window->toolbarButton(2)->click();
    QVERIFY(loads.isEmpty());
}

// Add Client brings frmAdd forward and only hides Search and Results, which stay open. A second
// trigger brings the same frmAdd forward without loading it again.
void MainWindowTest::addClientBringsAddForwardAndHidesSearchAndResults()
{
    TestDatabase db;
    logIn();
    ui::Screens::show(ui::Screen::Search);
    ui::Screens::show(ui::Screen::Results);
    action(QStringLiteral("submnuAddclient"))->trigger();
    QVERIFY(isShown(QStringLiteral("frmAdd")));
    QVERIFY(!isShown(QStringLiteral("frmSearch")));
    QVERIFY(!isShown(QStringLiteral("frmResults")));
    // Hidden, not closed.
    QVERIFY(ui::Screens::isOpen(ui::Screen::Search));
    QVERIFY(ui::Screens::isOpen(ui::Screen::Results));

    action(QStringLiteral("submnuAddclient"))->trigger();
    QCOMPARE(loads.value(QStringLiteral("frmAdd")), 1);
}

// The Search menu closes Results, hides but keeps Add, and reuses the existing frmSearch even
// after it was hidden. Clicking the second picture loads frmSearch a second time.
void MainWindowTest::searchMenuKeepsTheScreenWhileTheIconLoadsItAfresh()
{
    TestDatabase db;
    app::MDIForm1* window = logIn();
    ui::Screens::show(ui::Screen::AddClient);
    ui::Screens::show(ui::Screen::Results);

    action(QStringLiteral("submnusearch"))->trigger();
    QWidget* search = ui::Screens::find(ui::Screen::Search);
    QVERIFY(isShown(QStringLiteral("frmSearch")));
    QVERIFY(!ui::Screens::isOpen(ui::Screen::Results));
    QVERIFY(!isShown(QStringLiteral("frmAdd")));
    QVERIFY(ui::Screens::isOpen(ui::Screen::AddClient));

    ui::Screens::hide(ui::Screen::Search);
    action(QStringLiteral("submnusearch"))->trigger();
    QCOMPARE(ui::Screens::find(ui::Screen::Search), search);

    QTest::mouseClick(window->Picture2(), Qt::LeftButton);
    QCOMPARE(loads.value(QStringLiteral("frmSearch")), 2);
    QVERIFY(isShown(QStringLiteral("frmSearch")));
}

void MainWindowTest::followUpsCommandsShowAFreshScreenModally_data()
{
    QTest::addColumn<bool>("fromIcon");
    QTest::newRow("menu") << false;
    QTest::newRow("icon") << true;
}

// Either path closes Results and hides Add and Search while keeping them open. It loads
// TodaysEvents once more, giving a count of 2 with the show during setup, and runs it modally
// exactly once.
void MainWindowTest::followUpsCommandsShowAFreshScreenModally()
{
    QFETCH(bool, fromIcon);
    TestDatabase db;
    app::MDIForm1* window = logIn();
    for (ui::Screen screen : {ui::Screen::AddClient, ui::Screen::Search, ui::Screen::Results, ui::Screen::TodaysEvents})
        ui::Screens::show(screen);
    // This drops any modal run caused during setup, so only the command's own run is compared.
    shownModally.clear();

    if (fromIcon)
        QTest::mouseClick(window->Picture3(), Qt::LeftButton);
    else
        action(QStringLiteral("mnuevents"))->trigger();

    QVERIFY(!ui::Screens::isOpen(ui::Screen::Results));
    QVERIFY(!isShown(QStringLiteral("frmAdd")));
    QVERIFY(!isShown(QStringLiteral("frmSearch")));
    QVERIFY(ui::Screens::isOpen(ui::Screen::AddClient));
    QVERIFY(ui::Screens::isOpen(ui::Screen::Search));
    QCOMPARE(loads.value(QStringLiteral("frmTodaysevents")), 2);
    QCOMPARE(shownModally, QStringList{QStringLiteral("frmTodaysevents")});
}

// The columns are the icon (1 to 3, counted from Picture1), the toolbar button it presses (2, 4 or
// 6), the screen it loads and whether the button is still down while that screen loads.
void MainWindowTest::iconsPressTheirButtonWhileTheCommandRuns_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("pressedWhileLoading");
    QTest::newRow("Add Client") << 1 << 2 << QStringLiteral("frmAdd") << true;
    QTest::newRow("Search Client") << 2 << 4 << QStringLiteral("frmSearch") << true;
    // Released before the modal screen comes up.
    QTest::newRow("Today's Followups") << 3 << 6 << QStringLiteral("frmTodaysevents") << false;
}

// onLoad takes its snapshot at the moment the icon's screen loads. It records the button's state,
// whether the picture has a frame and, for each toolbar button, whether another button is down.
// The button itself always adds false there. The expected list is {pressed, pressed, false, false,
// false}.
void MainWindowTest::iconsPressTheirButtonWhileTheCommandRuns()
{
    QFETCH(int, icon);
    QFETCH(int, button);
    QFETCH(QString, screen);
    QFETCH(bool, pressedWhileLoading);
    TestDatabase db;
    app::MDIForm1* window = logIn();
    QFrame* const icons[] = {window->Picture1(), window->Picture2(), window->Picture3()};
    QFrame* picture = icons[icon - 1];

    QList<bool> seen;
    onLoad = [&](const QString& name) {
        if (name != screen)
            return;
        seen << window->toolbarButton(button)->isDown() << (picture->frameShape() != QFrame::NoFrame);
        for (int other : {2, 4, 6})
            seen << (other != button && window->toolbarButton(other)->isDown());
    };
    QTest::mouseClick(picture, Qt::LeftButton);
    QCOMPARE(seen, (QList<bool>{pressedWhileLoading, pressedWhileLoading, false, false, false}));
    // Once the command is over the button is up and the picture has lost its frame, whichever row
    // ran.
    QVERIFY(!window->toolbarButton(button)->isDown());
    QCOMPARE(picture->frameShape(), QFrame::NoFrame);
}

// Each command is triggered twice. The screen must be shown and loaded only once, so the second
// trigger brings the existing screen forward.
void MainWindowTest::toolsAndHelpBringTheirScreensForward()
{
    TestDatabase db;
    logIn();
    const QList<QPair<QString, QString>> commands{
        {QStringLiteral("submnuOptions"), QStringLiteral("frmOptions")},
        {QStringLiteral("submnuUseraccounts"), QStringLiteral("frmUserAccounts")},
        {QStringLiteral("submnuAbout"), QStringLiteral("frmAbout")}};
    for (const auto& [item, screen] : commands) {
        action(item)->trigger();
        action(item)->trigger();
        QVERIFY2(isShown(screen), qPrintable(screen));
        QCOMPARE(loads.value(screen), 1);
    }
}

// Logout closes every working screen but leaves About up. It hides the main window without
// destroying it, keeps CurrentUser until the next login and shows a new login screen with an empty
// name box.
void MainWindowTest::logoutClosesTheWorkingScreensAndShowsAFreshLogin()
{
    TestDatabase db;
    app::MDIForm1* window = logIn();
    QWidget* oldLogin = ui::Screens::find(ui::Screen::Login);
    for (ui::Screen screen : kWorkingScreens)
        ui::Screens::show(screen);
    ui::Screens::show(ui::Screen::About);

    action(QStringLiteral("mnuLogout"))->trigger();
    for (ui::Screen screen : kWorkingScreens)
        QVERIFY2(!ui::Screens::isOpen(screen), qPrintable(ui::screenName(screen)));
    QVERIFY(isShown(QStringLiteral("frmAbout")));
    QVERIFY(!window->isVisible());
    QCOMPARE(mainWindow(), window);
    QCOMPARE(data::CurrentUser().userName, QStringLiteral("admin"));

    auto* login = ui::Screens::find<app::frmUser>(ui::Screen::Login);
    QVERIFY(login && login != oldLogin);
    QVERIFY(login->isVisible());
    QCOMPARE(login->txtuser()->text(), QString());
    QCOMPARE(login->lblusercomment()->text(), QStringLiteral("Enter Username and Password"));

    // Logging in again reuses the same window. Once deferred deletes have run, its workspace has
    // no sub-windows left from before the logout.
    QCOMPARE(logIn(), window);
    QVERIFY(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window->workspace()->subWindowList().isEmpty());
}

// An invalid QDate stands for a client with no follow-up date. Yesterday and today give one modal
// screen. Yesterday, tomorrow and no date give none.
void MainWindowTest::firstActivationLooksForTodaysFollowUpsOncePerLogin_data()
{
    QTest::addColumn<QList<QDate>>("followUps");
    QTest::addColumn<bool>("shown");
    QTest::newRow("one due today") << QList<QDate>{kToday.addDays(-1), kToday} << true;
    QTest::newRow("none due today") << QList<QDate>{kToday.addDays(-1), kToday.addDays(1), QDate()} << false;
}

void MainWindowTest::firstActivationLooksForTodaysFollowUpsOncePerLogin()
{
    QFETCH(QList<QDate>, followUps);
    QFETCH(bool, shown);
    TestDatabase db;
    for (const QDate& day : followUps) {
        // Each follow-up date belongs to its own client, and an invalid date is stored as NULL
        // through sqlDate(nullopt).
        const qint64 id = db.addClient(QStringLiteral("Client"), QStringLiteral("Company"));
        db.execute(QStringLiteral("update ClientDetails set FollowUpOn = ? where ClientID = ?"),
                   {data::sqlDate(day.isValid() ? std::optional(day) : std::nullopt), id});
    }
    const QStringList once = shown ? QStringList{QStringLiteral("frmTodaysevents")} : QStringList{};

    app::MDIForm1* window = logIn();
    // The check runs after activation has settled, so the result is polled. Afterwards
    // CurrentUser's firstActivation flag is cleared.
    QTRY_COMPARE(shownModally, once);
    QVERIFY(!data::CurrentUser().firstActivation);

    // Closing the follow-ups and switching windows does not run the check again.
    ui::Screens::close(ui::Screen::TodaysEvents);
    QWidget* about = ui::Screens::show(ui::Screen::About);
    activate(about);
    activate(window);
    // A short wait gives a repeated check time to show up before the comparison.
    QTest::qWait(50);
    QCOMPARE(shownModally, once);

    // The next login does.
    window->logoutCommand();
    logIn();
    // The second login adds exactly one more run and leaves no messages and no open connection.
    QTRY_COMPARE(shownModally, once + once);
    QVERIFY(ui::MessageBox::shown().isEmpty());
    QVERIFY(!data::isConnectionOpen());
}

// With ClientDetails dropped the follow-up count fails. The failure is reported in one message
// box, the connection is closed, nothing is shown modally and the main window stays visible.
void MainWindowTest::failedFollowUpCountIsReported()
{
    TestDatabase db;
    // A server's policies on the history name the clients' table.
    db.execute(TestDatabase::onPostgreSql() ? QStringLiteral("drop table ClientDetails cascade")
                                            : QStringLiteral("drop table ClientDetails"));
    logIn();
    QTRY_COMPARE(ui::MessageBox::shown().size(), 1);
    QVERIFY(!data::isConnectionOpen());
    QVERIFY(shownModally.isEmpty());
    QVERIFY(mainWindow()->isVisible());
}

// Each row names the object that ends the program: the login screen's Exit button or the screen
// itself, the Close menu item, or the main window.
void MainWindowTest::everyWayOutEndsTheProgram_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("login screen's Exit") << QStringLiteral("cmdExit");
    QTest::newRow("login screen's close box") << QStringLiteral("frmUser");
    QTest::newRow("Close menu item") << QStringLiteral("mnuclose");
    QTest::newRow("main window's close box") << QStringLiteral("MDIForm1");
}

void MainWindowTest::everyWayOutEndsTheProgram()
{
    QFETCH(QString, way);
    TestDatabase db;
    // These two ways are tried on the login screen without logging in. Escape pressed afterwards
    // must neither close the screen nor end the program a second time.
    if (way == QLatin1String("cmdExit") || way == QLatin1String("frmUser")) {
        auto* login = qobject_cast<app::frmUser*>(ui::Screens::show(ui::Screen::Login));
        if (way == QLatin1String("cmdExit"))
            login->cmdExit()->click();
        else
            login->close();
        // Escape is no way out: it leaves the login screen up.
        QTest::keyClick(login, Qt::Key_Escape);
        QVERIFY(login->isVisible());
    } else {
        app::MDIForm1* window = logIn();
        if (way == QLatin1String("mnuclose"))
            action(way)->trigger();
        else
            window->close();
    }
    // Exactly one end per way, so no path ends the program twice.
    QCOMPARE(programEnds, 1);
}

// The moc include is needed for the Q_OBJECT class declared in this file.
QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
