/*
 * Checks what a desk shows and does when it works offline on a local copy. That covers the main
 * window's offline title, label and single message, administration refused with the reason,
 * Synchronise Now and Reset Local Copy, and the reconnect timer that looks for the server. It also
 * covers login with the server out of reach and the two settling dialogs, frmSyncConflicts and
 * frmDeletedWhileEdited, with their answers per row. Tests that need a team server skip unless
 * TestDatabase runs on PostgreSQL. They use OfflineTeam for desks a and b, and windowOfflineOnCopy
 * pulls desk a's copy and switches into offline mode. cleanup leaves offline mode and clears the
 * fallback copy, so each test starts online.
 */
#include "app/MDIForm1.h"
#include "app/OfflineDesk.h"
#include "app/ScreenCatalog.h"
#include "app/frmDeletedWhileEdited.h"
#include "app/frmSyncConflicts.h"
#include "app/frmUser.h"
#include "core/Formats.h"
#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "data/engine/DbFailure.h"
#include "data/offline/LocalCopy.h"
#include "data/offline/OfflineMode.h"
#include "search/DetailsPanel.h"
#include "search/ResultsGrid.h"
#include "support/FakeServer.h"
#include "support/OfflineTeam.h"
#include "support/RolesToDrop.h"
#include "support/ServerDataSource.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <thread>

using ui::Screens;

// What the user sees of a desk working offline: the window's state and its one
// message, the administration it refuses, the login on the desk's copy, the screens
// that settle a synchronisation and the numbers of clients added offline.
class OfflineDeskTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void windowShowsTheOfflineStateAndSaysSoOnce();
    void administrationIsRefusedOfflineWithTheReason_data();
    void administrationIsRefusedOfflineWithTheReason();
    void synchroniseNowIsOfferedWhereACopyIsKept();
    void resettingTheCopyWarnsOfUnsentChanges_data();
    void resettingTheCopyWarnsOfUnsentChanges();
    void serverIsLookedForWhileOfflineAndSynchronisedWithOnceItAnswers_data();
    void synchronisingSettlesWhatBothSidesChangedAsTheUserAnswers_data();
    void synchronisingSettlesWhatBothSidesChangedAsTheUserAnswers();
    void serverIsLookedForWhileOfflineAndSynchronisedWithOnceItAnswers();
    void loginWithTheServerOutOfReach_data();
    void loginWithTheServerOutOfReach();
    void conflictsTakeOneAnswerPerField_data();
    void conflictsTakeOneAnswerPerField();
    void deletedClientsAreRestoredOrDropped_data();
    void deletedClientsAreRestoredOrDropped();
    void settlingScreensNameEveryControl();
    void provisionalNumbersReadAsNew_data();
    void provisionalNumbersReadAsNew();
};

namespace {

// The kSeller login is remembered in a copy for the out-of-reach login tests. kProvisional is the
// first client number a desk gives offline, and every lower number is the server's.
const QString kSeller = QStringLiteral("ravi");
const QString kSellerPassword = QStringLiteral("ravi-secret-1");
constexpr qint64 kProvisional = data::offline::kFirstProvisionalClientId;

app::MDIForm1* mainWindow()
{
    return Screens::find<app::MDIForm1>(ui::Screen::MainWindow);
}

// Returns null unless the main window exists and is visible, so refused logins and failed offline
// logins both read as null.
app::MDIForm1* logIn(const QString& user, const QString& password)
{
    auto* login = qobject_cast<app::frmUser*>(Screens::show(ui::Screen::Login));
    login->txtuser()->setText(user);
    login->txtPassword()->setText(password);
    login->cmdUser()->click();
    // The window hears of the offline switch through its event queue.
    QCoreApplication::processEvents();
    app::MDIForm1* window = mainWindow();
    return window && window->isVisible() ? window : nullptr;
}

// Formats offlineSince the way the window's texts show it. Local time is UTC here because of
// initTestCase.
QString sinceText()
{
    return core::formatShortTime(data::offline::offlineSince().toLocalTime().time());
}

// Presses the settling screens' buttons as named: "select N" picks a row first.
void press(app::SyncChoiceDialog* dialog, const QStringList& steps)
{
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1String("select "))) {
            dialog->grdCases()->clearSelection();
            dialog->grdCases()->selectRow(step.mid(7).toInt());
            continue;
        }
        QPushButton* button = step == QLatin1String("first")            ? dialog->cmdFirst()
                              : step == QLatin1String("second")         ? dialog->cmdSecond()
                              : step == QLatin1String("first for all")  ? dialog->cmdFirstForAll()
                              : step == QLatin1String("second for all") ? dialog->cmdSecondForAll()
                              : step == QLatin1String("go on")          ? dialog->cmdGoOn()
                                                                        : dialog->cmdStop();
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// Collects the cell texts of one row, left to right.
QStringList tableRow(const QTableWidget* table, int row)
{
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column)
        cells << table->item(row, column)->text();
    return cells;
}

// Gives three field conflicts: two on client 17, one on a provisional client numbered
// kProvisional. The second has an empty user for the other side, which the dialog shows as
// "someone".
std::vector<data::offline::FieldConflict> threeConflicts()
{
    const QDateTime mineAt(QDate(2026, 12, 14), QTime(9, 5), Qt::UTC);
    const QDateTime theirsAt(QDate(2026, 12, 14), QTime(15, 7), Qt::UTC);
    return {
        {17, QStringLiteral("Asha Rao"), QStringLiteral("StatusID"), QStringLiteral("Status"), QStringLiteral("Hot"),
         QStringLiteral("Cold"), kSeller, mineAt, QStringLiteral("meera"), theirsAt},
        {17, QStringLiteral("Asha Rao"), QStringLiteral("Phone"), QStringLiteral("Phone"), QStringLiteral("555 0101"),
         QStringLiteral("555 0199"), kSeller, mineAt, QString(), theirsAt},
        {kProvisional, QStringLiteral("Dev Iyer"), QStringLiteral("Company"), QStringLiteral("Company"),
         QStringLiteral("Iyer & Sons"), QStringLiteral("Iyer Ltd"), kSeller, mineAt, QStringLiteral("meera"), theirsAt},
    };
}

// Writes the answers as a word list, for example {KeepMine, the other answer} as "mine,theirs". No
// answers at all, as after Stop or an unanswered row, read "none".
QString spelled(const std::optional<std::vector<data::offline::Resolution>>& answers)
{
    if (!answers)
        return QStringLiteral("none");
    QStringList words;
    for (data::offline::Resolution answer : *answers)
        words << (answer == data::offline::Resolution::KeepMine ? QStringLiteral("mine") : QStringLiteral("theirs"));
    return words.join(u',');
}

// Writes true as "restore" and false as "drop". Missing answers read "none", the same as for
// conflicts.
QString spelled(const std::optional<std::vector<bool>>& answers)
{
    if (!answers)
        return QStringLiteral("none");
    QStringList words;
    for (bool restore : *answers)
        words << (restore ? QStringLiteral("restore") : QStringLiteral("drop"));
    return words.join(u',');
}

// Desk A's window, working offline on its copy of what the server holds now.
app::MDIForm1* windowOfflineOnCopy(OfflineTeam& team, const QString& copy)
{
    team.onServerAs(team.a);
    // The progress callback always returns true and ignores the two counts it is given.
    data::offline::pullFromServer(copy, [](qint64, qint64) { return true; });
    auto* window = qobject_cast<app::MDIForm1*>(Screens::show(ui::Screen::MainWindow));
    // The order matters: the window exists before offline mode begins, and the events are
    // processed so it has reacted to the switch before returning.
    data::offline::setLocalCopyForFallback(copy);
    data::offline::enterOfflineMode(QDateTime::currentDateTimeUtc());
    QCoreApplication::processEvents();
    return window;
}

// Returns an empty name when no accessible interface exists for the widget.
QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

} // namespace

void OfflineDeskTest::initTestCase()
{
    // The settling screens show times in the user's zone; this test's zone is UTC.
    qputenv("TZ", "UTC");
    ::tzset();
    prepareWidgetTests();
    app::defineScreens();
}

// Leaving offline mode and clearing the fallback copy happen after the screens are gone. The
// events processed then carry the mode change before the next test starts.
void OfflineDeskTest::cleanup()
{
    Screens::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    data::offline::leaveOfflineMode();
    data::offline::setLocalCopyForFallback(QString());
    QCoreApplication::processEvents();
    data::CurrentUser() = {};
    ui::MessageBox::clearShown();
}

// enterOfflineMode is called twice from another thread. The window must hear of it through its
// queue and react once: it shows the offline title and label, gives exactly one message naming the
// time and the closed administration screens, and closes Options.
void OfflineDeskTest::windowShowsTheOfflineStateAndSaysSoOnce()
{
    TestDatabase db;
    app::MDIForm1* window = logIn(QStringLiteral("admin"), TestDatabase::adminPassword());
    QVERIFY(window);
    Screens::show(ui::Screen::Options);
    QVERIFY(Screens::isOpen(ui::Screen::Options));
    ui::MessageBox::clearShown();

    // Long work finds the server gone on its own thread, twice; the window hears once.
    std::thread worker([] {
        data::offline::enterOfflineMode(QDateTime::currentDateTimeUtc());
        data::offline::enterOfflineMode(QDateTime::currentDateTimeUtc().addSecs(30));
    });
    worker.join();
    QCoreApplication::processEvents();

    const QString since = sinceText();
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvendale (offline since %1)").arg(since));
    QVERIFY(window->lblOfflineStatus()->isVisibleTo(window));
    QCOMPARE(window->lblOfflineStatus()->text(), QStringLiteral("Working offline since %1").arg(since));
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    const QString told = ui::MessageBox::lastText();
    QVERIFY2(told.contains(QStringLiteral("works offline since %1").arg(since)), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("administration screens were closed")), qPrintable(told));
    // An open administration screen would write the team's lists to the copy.
    QVERIFY(!Screens::isOpen(ui::Screen::Options));

    // Leaving offline mode restores the title and hides the label without another message.
    data::offline::leaveOfflineMode();
    QCoreApplication::processEvents();
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvendale"));
    QVERIFY(!window->lblOfflineStatus()->isVisibleTo(window));
    QCOMPARE(ui::MessageBox::shown().size(), 1);
}

// Screens go in as int because the column holds ui::Screen values; -1 marks Back Up and Restore.
void OfflineDeskTest::administrationIsRefusedOfflineWithTheReason_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("screen"); // -1: a command with no screen of its own
    QTest::newRow("options") << QStringLiteral("submnuOptions") << static_cast<int>(ui::Screen::Options);
    QTest::newRow("user accounts") << QStringLiteral("submnuUseraccounts")
                                   << static_cast<int>(ui::Screen::UserAccounts);
    QTest::newRow("deleted clients") << QStringLiteral("submnuDeletedClients")
                                     << static_cast<int>(ui::Screen::DeletedClients);
    QTest::newRow("back up") << QStringLiteral("submnuBackup") << -1;
    QTest::newRow("restore") << QStringLiteral("submnuRestore") << -1;
}

// Offline, the item stays enabled and triggering it gives one message with the reason and the
// time. A screen item must not open. Once online again, the same trigger opens it.
void OfflineDeskTest::administrationIsRefusedOfflineWithTheReason()
{
    QFETCH(QString, item);
    QFETCH(int, screen);
    TestDatabase db;
    app::MDIForm1* window = logIn(QStringLiteral("admin"), TestDatabase::adminPassword());
    QVERIFY(window);
    data::offline::enterOfflineMode(QDateTime::currentDateTimeUtc());
    QCoreApplication::processEvents();
    ui::MessageBox::clearShown();

    QAction* action = window->findChild<QAction*>(item);
    QVERIFY(action);
    // Still offered: the user learns why it does not open rather than guessing.
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    const QString told = ui::MessageBox::lastText();
    QVERIFY2(
        told.contains(QStringLiteral("is not available while this desk works offline (since %1)").arg(sinceText())),
        qPrintable(told));
    if (screen < 0)
        return;
    QVERIFY(!Screens::isOpen(static_cast<ui::Screen>(screen)));

    data::offline::leaveOfflineMode();
    QCoreApplication::processEvents();
    action->trigger();
    QVERIFY(Screens::isOpen(static_cast<ui::Screen>(screen)));
}

// Synchronise Now is enabled each time the Client menu opens, but only while a fallback copy is
// set. A login on PostgreSQL sets one, and a database file sets none. Setting any copy path
// enables it again.
void OfflineDeskTest::synchroniseNowIsOfferedWhereACopyIsKept()
{
    TestDatabase db;
    app::MDIForm1* window = logIn(QStringLiteral("admin"), TestDatabase::adminPassword());
    QVERIFY(window);
    auto* client = window->findChild<QMenu*>(QStringLiteral("mnuclient"));
    QAction* synchronise = window->findChild<QAction*>(QStringLiteral("submnuSynchronise"));
    QVERIFY(client && synchronise);
    QVERIFY(client->actions().contains(synchronise));
    QCOMPARE(synchronise->text(), QStringLiteral("Sy&nchronise Now"));

    // A login on a server names the person's copy; a database file keeps none.
    emit client->aboutToShow();
    QCOMPARE(synchronise->isEnabled(), TestDatabase::onPostgreSql());
    data::offline::setLocalCopyForFallback(QString());
    emit client->aboutToShow();
    QVERIFY(!synchronise->isEnabled());
    // Reached all the same (a shortcut of the desktop's, say), it says why it does nothing.
    window->synchroniseCommand();
    QVERIFY(ui::MessageBox::lastText().contains(QStringLiteral("keeps no copy")));

    data::offline::setLocalCopyForFallback(db.folder() + QStringLiteral("/copy.sqlite"));
    emit client->aboutToShow();
    QVERIFY(synchronise->isEnabled());
}

// Offline, the reset is refused without a question. Online, an unsent change makes the warning the
// first message. "yes" resets the copy to the server's "Acme" and "no" keeps "Mine Co".
void OfflineDeskTest::resettingTheCopyWarnsOfUnsentChanges_data()
{
    QTest::addColumn<bool>("offline");     // the desk works on its copy when the command comes
    QTest::addColumn<bool>("changedHere"); // a change made offline is still to be sent
    QTest::addColumn<QString>("answer");   // to the question, when one is asked
    QTest::addColumn<QString>("company");  // in the copy afterwards
    QTest::newRow("offline: refused") << true << true << QString() << QStringLiteral("Mine Co");
    QTest::newRow("unsent change, not reset") << false << true << QStringLiteral("no") << QStringLiteral("Mine Co");
    QTest::newRow("unsent change, reset") << false << true << QStringLiteral("yes") << QStringLiteral("Acme");
    QTest::newRow("nothing unsent, reset") << false << false << QStringLiteral("yes") << QStringLiteral("Acme");
}

// The client is created on the server and pulled into desk a's copy. The change, when there is
// one, is made on the copy while offline. The mode is then left if the row wants it, before the
// queued answer and the reset run.
void OfflineDeskTest::resettingTheCopyWarnsOfUnsentChanges()
{
    if (!TestDatabase::onPostgreSql())
        QSKIP("A local copy is made of a team server's data; run with QV_TEST_ENGINE=postgresql.");
    QFETCH(bool, offline);
    QFETCH(bool, changedHere);
    QFETCH(QString, answer);
    QFETCH(QString, company);
    TestDatabase db;
    RolesToDrop roles;
    OfflineTeam team(db, roles);
    const qint64 client = db.addClient(QStringLiteral("Asha Rao"), QStringLiteral("Acme"));
    const QString copy = team.copyOf(team.a);
    app::MDIForm1* window = windowOfflineOnCopy(team, copy);
    QVERIFY(window);
    if (changedHere)
        desk::setField(client, QStringLiteral("Company"), QStringLiteral("Mine Co"));
    if (!offline) {
        data::offline::leaveOfflineMode();
        QCoreApplication::processEvents();
    }
    ui::MessageBox::clearShown();
    if (!answer.isEmpty())
        ui::MessageBox::setNextAnswer(answer == QLatin1String("yes") ? ui::MessageBox::Answer::Yes
                                                                     : ui::MessageBox::Answer::No);

    // The result is true only when the reset was made. With no question asked the answer stays
    // empty, so the expectation is false.
    const bool made = window->offlineDesk()->resetCopy();

    QCOMPARE(made, answer == QLatin1String("yes"));
    QVERIFY(!ui::MessageBox::shown().isEmpty());
    const QString told = ui::MessageBox::shown().first().text;
    if (offline)
        QVERIFY2(told.contains(QStringLiteral("cannot be reset now")), qPrintable(told));
    else if (changedHere)
        QVERIFY2(told.startsWith(QStringLiteral("1 client(s) changed on this desk have not reached the server yet")),
                 qPrintable(told));
    // One changed client is pending unless the reset emptied the queue. The copy file exists
    // either way, and the company is read back offline, from the copy.
    QCOMPARE(data::offline::pendingChangeCount(copy), made ? 0 : qint64(changedHere));
    QVERIFY(data::offline::hasLocalCopy(copy));
    data::offline::enterOfflineMode(QDateTime::currentDateTimeUtc());
    QCOMPARE(desk::read(client, QStringLiteral("Company")), company);
}

void OfflineDeskTest::serverIsLookedForWhileOfflineAndSynchronisedWithOnceItAnswers_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("server still gone") << false;
    QTest::newRow("server back") << true;
}

// A reachable server that refuses the login, or a closed port, stands for the server coming back
// or staying gone. Entering offline must start the reconnect timer.
void OfflineDeskTest::serverIsLookedForWhileOfflineAndSynchronisedWithOnceItAnswers()
{
    QFETCH(bool, answers);
    TestDatabase db;
    app::MDIForm1* window = logIn(QStringLiteral("admin"), TestDatabase::adminPassword());
    QVERIFY(window);
    // The server that comes back refuses this desk's login: the synchronisation it
    // starts fails there and says why, which shows it was tried.
    FakeServer refusing(FakeServer::Behaviour::AsksForPassword, QStringLiteral("not-this-one"));
    useServerDataSource(db, answers ? refusing.port() : closedPort());
    const std::optional<data::ServerLogin> server = data::serverLoginInUse();
    QVERIFY(server);
    const QString copy = data::offline::localCopyPath(*server, QStringLiteral("admin"));
    data::offline::rememberServerLogin(copy, QStringLiteral("admin"), TestDatabase::adminPassword(),
                                       QStringLiteral("Administrator"));
    data::offline::setLocalCopyForFallback(copy);
    data::offline::enterOfflineMode(QDateTime::currentDateTimeUtc());
    QCoreApplication::processEvents();
    QVERIFY(window->offlineDesk()->reconnectTimer()->isActive());
    ui::MessageBox::clearShown();

    // A 50 ms interval makes several tries fit into the waits below.
    window->offlineDesk()->reconnectTimer()->setInterval(50);
    if (answers) {
        // When the server answers, its refusal is told exactly once, and the 500 ms that follow
        // add no second message. When it stays gone, 1.5 s of tries show nothing. Either way the
        // desk stays offline.
        QTRY_COMPARE_WITH_TIMEOUT(ui::MessageBox::shown().size(), 1, 10000);
        QCOMPARE(ui::MessageBox::lastText(), data::failureMessage(data::DbFailure::AccessDenied));
        // The looks go on, but the user hears of the fault once.
        QTest::qWait(500);
        QCOMPARE(ui::MessageBox::shown().size(), 1);
    } else {
        // Several looks, none of them heard of: the desk just stays offline.
        QTest::qWait(1500);
        QVERIFY(ui::MessageBox::shown().isEmpty());
    }
    QVERIFY(data::offline::isWorkingOffline());
    QVERIFY(window->lblOfflineStatus()->isVisibleTo(window));
}

// The columns are how the synchronisation starts, the answer given to the conflicts screen and the
// company the server holds afterwards.
void OfflineDeskTest::synchronisingSettlesWhatBothSidesChangedAsTheUserAnswers_data()
{
    QTest::addColumn<QString>("how");     // the command, the server answering again, the next login
    QTest::addColumn<QString>("answer");  // mine, theirs, or stop
    QTest::addColumn<QString>("company"); // on the server afterwards
    QTest::newRow("Synchronise Now, keep mine") << "command"
                                                << "mine" << QStringLiteral("Mine Co");
    QTest::newRow("Synchronise Now, keep theirs") << "command"
                                                  << "theirs" << QStringLiteral("Their Co");
    QTest::newRow("Synchronise Now, stopped") << "command"
                                              << "stop" << QStringLiteral("Their Co");
    QTest::newRow("server back, keep theirs") << "server back"
                                              << "theirs" << QStringLiteral("Their Co");
    QTest::newRow("next login online, keep mine") << "next login"
                                                  << "mine" << QStringLiteral("Mine Co");
}

// Desk a sets "Mine Co" on its copy. Inside ServerOnlyScope, desk b sets "Their Co" on the server
// and the login switches back to a, so both sides changed the same field.
void OfflineDeskTest::synchronisingSettlesWhatBothSidesChangedAsTheUserAnswers()
{
    if (!TestDatabase::onPostgreSql())
        QSKIP("A local copy is made of a team server's data; run with QV_TEST_ENGINE=postgresql.");
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(QString, company);
    TestDatabase db;
    RolesToDrop roles;
    OfflineTeam team(db, roles);
    const qint64 client = db.addClient(QStringLiteral("Asha Rao"), QStringLiteral("Acme"));
    const QString copy = team.copyOf(team.a);
    app::MDIForm1* window = windowOfflineOnCopy(team, copy);
    QVERIFY(window);
    // Desk A changes the client on its copy, desk B the same field on the server.
    desk::setField(client, QStringLiteral("Company"), QStringLiteral("Mine Co"));
    {
        const data::offline::ServerOnlyScope server;
        team.onServerAs(team.b);
        desk::setField(client, QStringLiteral("Company"), QStringLiteral("Their Co"));
        team.onServerAs(team.a);
    }

    QList<QStringList> asked;
    // The runner answers only the conflicts screen. It records row 0, then presses Stop, or
    // answers every field mine or theirs and goes on. Any other modal screen is just shown.
    Screens::setModalRunner([&asked, answer](QWidget* screen) {
        auto* conflicts = qobject_cast<app::frmSyncConflicts*>(screen);
        if (!conflicts) {
            screen->show();
            return;
        }
        asked << tableRow(conflicts->grdCases(), 0);
        if (answer == QLatin1String("stop")) {
            conflicts->cmdStop()->click();
            return;
        }
        (answer == QLatin1String("mine") ? conflicts->cmdFirstForAll() : conflicts->cmdSecondForAll())->click();
        conflicts->cmdGoOn()->click();
    });
    ui::MessageBox::clearShown();
    // When the server comes back, the timer synchronises on its own and the desk goes online
    // without a message. On the next login, startAfterLogin synchronises once the mode is online.
    // Otherwise Synchronise Now starts it.
    if (how == QLatin1String("server back")) {
        window->offlineDesk()->reconnectTimer()->setInterval(50);
        QTRY_VERIFY_WITH_TIMEOUT(!data::offline::isWorkingOffline(), 20000);
        QVERIFY(ui::MessageBox::shown().isEmpty());
    } else if (how == QLatin1String("next login")) {
        // The program was closed offline and starts again with the server there.
        data::offline::leaveOfflineMode();
        QCoreApplication::processEvents();
        ui::MessageBox::clearShown();
        window->offlineDesk()->startAfterLogin();
        QVERIFY(ui::MessageBox::shown().isEmpty());
    } else {
        window->synchroniseCommand();
    }
    // The answering runner is swapped back out, so later modal screens are not answered by this
    // test.
    Screens::setModalRunner([](QWidget* screen) { screen->show(); });
    // After Stop the copy keeps "Mine Co" and the server still holds "Their Co".
    if (answer == QLatin1String("stop")) {
        // Still offline, the change kept on the desk for the next synchronisation.
        QVERIFY(data::offline::isWorkingOffline());
        QVERIFY(ui::MessageBox::lastText().contains(QStringLiteral("synchronisation was stopped")));
        QCOMPARE(desk::read(client, QStringLiteral("Company")), QStringLiteral("Mine Co"));
        const data::offline::ServerOnlyScope server;
        QCOMPARE(desk::read(client, QStringLiteral("Company")), company);
        return;
    }
    QVERIFY(!data::offline::isWorkingOffline());
    if (how == QLatin1String("command"))
        QVERIFY2(ui::MessageBox::lastText().contains(QStringLiteral("in step with the server")),
                 qPrintable(ui::MessageBox::lastText()));

    // The question was asked once. Columns 0 to 2 and 4 name the client with its number, the field
    // and both values. Column 3, the desk's user and time, is not compared.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().mid(0, 3), (QStringList{QStringLiteral("Asha Rao (%1)").arg(client),
                                                   QStringLiteral("Company"), QStringLiteral("Mine Co")}));
    QCOMPARE(asked.first().at(4), QStringLiteral("Their Co"));
    QCoreApplication::processEvents();
    QCOMPARE(window->windowTitle(), QStringLiteral("Quorvendale"));
    // Online again: the server has the answer, and the copy follows it.
    QCOMPARE(desk::read(client, QStringLiteral("Company")), company);
    data::offline::enterOfflineMode(QDateTime::currentDateTimeUtc());
    QCOMPARE(desk::read(client, QStringLiteral("Company")), company);
}

// With the server out of reach, the remembered pair works offline and a wrong password is refused
// like any mismatch. A name the copy never stored gets the unreachable-server message instead.
void OfflineDeskTest::loginWithTheServerOutOfReach_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("the person the copy kept") << kSeller << kSellerPassword << QStringLiteral("offline");
    QTest::newRow("wrong password") << kSeller << QStringLiteral("guess") << QStringLiteral("refused");
    QTest::newRow("a person this desk never saw")
        << QStringLiteral("meera") << kSellerPassword << QStringLiteral("unreachable");
}

// The server data source points at a closed port. kSeller's copy is reset and holds the remembered
// login with a Normal User type.
void OfflineDeskTest::loginWithTheServerOutOfReach()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, outcome);
    TestDatabase db;
    useServerDataSource(db, closedPort());
    const std::optional<data::ServerLogin> server = data::serverLoginInUse();
    QVERIFY(server);
    const QString copy = data::offline::localCopyPath(*server, kSeller);
    data::offline::resetLocalCopy(copy);
    data::offline::rememberServerLogin(copy, kSeller, kSellerPassword, QStringLiteral("Normal User"));

    app::MDIForm1* window = logIn(user, password);
    auto* login = Screens::find<app::frmUser>(ui::Screen::Login);
    // The offline login uses kSeller's copy as fallback and disables Tools for a Normal User. It
    // shows the offline title and the offline message, and works on SQLite.
    if (outcome == QLatin1String("offline")) {
        QVERIFY(window);
        QVERIFY(data::offline::isWorkingOffline());
        QCOMPARE(data::offline::localCopyForFallback(), copy);
        QCOMPARE(data::CurrentUser().userName, kSeller);
        QVERIFY(!window->mnuTools()->menuAction()->isEnabled());
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvendale (offline since %1)").arg(sinceText()));
        QVERIFY(ui::MessageBox::lastText().contains(QStringLiteral("works offline since")));
        // Work goes on on the copy.
        data::ConnectionScope connection;
        QCOMPARE(data::currentDialect().engine(), data::Engine::SQLite);
        return;
    }
    QVERIFY(!window);
    QVERIFY(!data::offline::isWorkingOffline());
    QVERIFY(login && login->isVisible());
    // A refused pair clears the password box and shows the mismatch prompt. An unknown name gives
    // exactly one message.
    if (outcome == QLatin1String("refused")) {
        QVERIFY(login->lblusercomment()->text().contains(QStringLiteral("do not match")));
        QVERIFY(login->txtPassword()->text().isEmpty());
    } else {
        QCOMPARE(ui::MessageBox::shown().size(), 1);
        QCOMPARE(ui::MessageBox::lastText(), data::failureMessage(data::DbFailure::ServerUnreachable));
    }
}

// Each field needs an answer before Go On counts. Leaving row 2 unanswered keeps the dialog up
// with Go On disabled. Stop gives no answers, even after some were chosen.
void OfflineDeskTest::conflictsTakeOneAnswerPerField_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("answers");
    QTest::newRow("mine for all") << QStringList{"first for all", "go on"} << QStringLiteral("mine,mine,mine");
    QTest::newRow("theirs for all, then one back to mine")
        << QStringList{"second for all", "select 1", "first", "go on"} << QStringLiteral("theirs,mine,theirs");
    QTest::newRow("each its own") << QStringList{"select 0", "first",  "select 1", "second",
                                                 "select 2", "second", "go on"}
                                  << QStringLiteral("mine,theirs,theirs");
    QTest::newRow("one field left undecided")
        << QStringList{"select 0", "first", "select 1", "second", "go on"} << QStringLiteral("none");
    QTest::newRow("stopped after answering") << QStringList{"first for all", "stop"} << QStringLiteral("none");
}

void OfflineDeskTest::conflictsTakeOneAnswerPerField()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, answers);
    // The dialog is built directly from the three conflicts, without ui::Screens. Its row shows
    // the client with its number, the field label, each side's value with who changed it and when,
    // and an empty answer cell.
    app::frmSyncConflicts dialog(threeConflicts());
    dialog.show();
    // Go On starts disabled, so nothing is decided until every row has an answer.
    QCOMPARE(tableRow(dialog.grdCases(), 0), (QStringList{"Asha Rao (17)", "Status", "Hot", "ravi, 14 Dec 2026 9:05 AM",
                                                          "Cold", "meera, 14 Dec 2026 3:07 PM", ""}));
    QCOMPARE(tableRow(dialog.grdCases(), 1).at(5), QStringLiteral("someone, 14 Dec 2026 3:07 PM"));
    QCOMPARE(tableRow(dialog.grdCases(), 2).at(0), QStringLiteral("Dev Iyer (new, not yet sent)"));
    // Nothing is decided for the user.
    QVERIFY(!dialog.cmdGoOn()->isEnabled());

    press(&dialog, steps);
    QCOMPARE(spelled(dialog.resolutions()), answers);
    if (answers == QLatin1String("none") && !steps.contains(QStringLiteral("stop")))
        QVERIFY(dialog.isVisible() && !dialog.cmdGoOn()->isEnabled());
}

void OfflineDeskTest::deletedClientsAreRestoredOrDropped_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("answers");
    QTest::newRow("restore all") << QStringList{"first for all", "go on"} << QStringLiteral("restore,restore");
    QTest::newRow("drop one, restore the other")
        << QStringList{"select 0", "second", "select 1", "first", "go on"} << QStringLiteral("drop,restore");
    QTest::newRow("stopped") << QStringList{"second for all", "stop"} << QStringLiteral("none");
}

// Each row shows the client with its number, who deleted it and when, and an empty answer cell.
// "first" restores and "second" drops.
void OfflineDeskTest::deletedClientsAreRestoredOrDropped()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, answers);
    const QDateTime at(QDate(2026, 12, 14), QTime(11, 30), Qt::UTC);
    app::frmDeletedWhileEdited dialog({{17, QStringLiteral("Asha Rao"), QStringLiteral("meera"), at},
                                       {23, QStringLiteral("Kiran Das"), QStringLiteral("meera"), at}});
    dialog.show();
    QCOMPARE(tableRow(dialog.grdCases(), 1), (QStringList{"Kiran Das (23)", "meera, 14 Dec 2026 11:30 AM", ""}));
    press(&dialog, steps);
    QCOMPARE(spelled(dialog.restores()), answers);
}

// Every visible child that can take focus must have a non-empty accessible name, and a failure
// names the screen and the control.
void OfflineDeskTest::settlingScreensNameEveryControl()
{
    app::frmSyncConflicts conflicts(threeConflicts());
    app::frmDeletedWhileEdited deleted({{17, QStringLiteral("Asha Rao"), QStringLiteral("meera"), QDateTime()}});
    for (QWidget* screen : std::initializer_list<QWidget*>{&conflicts, &deleted}) {
        screen->show();
        for (QWidget* control : screen->findChildren<QWidget*>()) {
            if (control->focusPolicy() == Qt::NoFocus || !control->isVisible())
                continue;
            QVERIFY2(!accessibleName(control).isEmpty(),
                     qPrintable(screen->objectName() + u'/' + control->objectName()));
        }
    }
}

// The rows sit on both sides of the boundary. kProvisional - 1 is still the server's number, and
// kProvisional and kProvisional + 41 are the desk's.
void OfflineDeskTest::provisionalNumbersReadAsNew_data()
{
    QTest::addColumn<qint64>("clientId");
    QTest::addColumn<bool>("provisional");
    QTest::newRow("the server's number") << qint64(17) << false;
    QTest::newRow("the server's highest") << kProvisional - 1 << false;
    QTest::newRow("the desk's first") << kProvisional << true;
    QTest::newRow("a later one of the desk") << kProvisional + 41 << true;
}

// The details panel keeps the number in its box but shows the label in place of the box for a
// provisional number.
void OfflineDeskTest::provisionalNumbersReadAsNew()
{
    QFETCH(qint64, clientId);
    QFETCH(bool, provisional);
    const QString number = QString::number(clientId);
    const QString shown = provisional ? QStringLiteral("new, not yet sent") : number;

    search::DetailsPanel panel;
    panel.show();
    panel.txtEditClientid()->setText(number);
    // The box keeps the number the screen works with; the user reads what it means.
    QCOMPARE(panel.txtEditClientid()->text(), number);
    QCOMPARE(panel.txtEditClientid()->isVisible(), !provisional);
    QCOMPARE(panel.lblProvisionalId()->isVisible(), provisional);
    QCOMPARE(panel.lblProvisionalId()->text(), QStringLiteral("new, not yet sent"));

    // setTextMatrix row 1 lands in model row 0, so the grid's text rows start at 1. The model
    // keeps the number, and only the delegate's display text turns a provisional number into "new,
    // not yet sent".
    ui::Grid grid;
    search::setUpResultsGrid(&grid);
    grid.setRows(2);
    grid.setTextMatrix(1, search::ResultColumn::ClientId, number);
    QCOMPARE(grid.textMatrix(1, search::ResultColumn::ClientId), number);
    const QModelIndex cell = grid.model()->index(0, search::ResultColumn::ClientId);
    QCOMPARE(cell.data().toString(), number);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(grid.itemDelegateForIndex(cell));
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(cell.data(), grid.locale()), shown);
}

// The moc include is needed for the Q_OBJECT class declared in this file.
QTEST_MAIN(OfflineDeskTest)
#include "test_offline_desk.moc"
