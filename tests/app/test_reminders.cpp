/*
 * Tests that follow-up reminders reach a sink once each, per user, as their date and time arrive.
 * Each test fixes the clock at 10:00 on kToday, adds clients with follow-up dates and times to a
 * throwaway test database, and builds FollowUpReminders from a sink and a settings file kept in
 * that database's folder. It then starts the reminders for a user and checks what the sink
 * received and how long the timer waits before the next check. Further tests cover opening a
 * clicked client in the results screen, skipping checks while a server password is being asked,
 * and delivery through a notification service on a private D-Bus session bus.
 */
#include "app/FollowUpReminders.h"
#include "app/ReminderSink.h"
#include "app/ScreenCatalog.h"
#include "core/Clock.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/followups/FollowUpReminders.h"
#include "search/frmResults.h"
#include "support/FakeServer.h"
#include "support/TestDatabase.h"
#include "ui/Screens.h"
#include "ui/ServerPassword.h"

#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// The fixed date all follow-ups are set against; init puts the clock at 10:00 on it, so due-or-not
// decisions are the same on every run.
const QDate kToday(2007, 3, 12);

// Records what would have appeared on the desktop.
class RecordingSink : public app::ReminderSink {
public:
    using ReminderSink::ReminderSink;
    // Appends in delivery order, so names() and shown.at(i) reflect the order in which reminders
    // were raised.
    void show(const data::DueFollowUp& followUp) override { shown.append(followUp); }
    QList<data::DueFollowUp> shown;

    // Gives just the client names in delivery order, so a whole delivery sequence can be compared
    // in one QCOMPARE.
    QStringList names() const
    {
        QStringList list;
        for (const data::DueFollowUp& followUp : shown)
            list << followUp.clientName;
        return list;
    }
};

// Stands in for the desktop's notification service on a private session bus.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Each Notify call appends one summary and one body, so the lists grow one entry per
    // notification.
    QStringList summaries;
    QStringList bodies;
    // Unlike summaries and bodies, this keeps only the action list of the latest call.
    QStringList actions;

public slots:
    // Exported through ExportAllSlots, so its parameter types form the D-Bus call signature. The
    // id it returns is 100 plus the count so far, so the first notification gets 101; the click
    // test sends that id back.
    uint Notify(const QString& /*appName*/, uint /*replacesId*/, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& actionList, const QVariantMap& /*hints*/, int /*timeout*/)
    {
        summaries << summary;
        bodies << body;
        actions = actionList;
        return static_cast<uint>(100 + summaries.size());
    }
};

} // namespace

class RemindersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsFollowUpsAsTheyComeDue();
    void neverTwiceForTheSameFollowUp();
    void waitsForTheNextFollowUpAtMostAMinute_data();
    void waitsForTheNextFollowUpAtMostAMinute();
    void clickOpensTheClientInTheResults();
    void nothingIsCheckedWhileTheServerPasswordIsAsked();
    void desktopNotificationOnASessionBus();

private:
    // The client gets name as its name and name plus " Ltd" as its company. time is a QVariant so
    // that a null string can be stored as a missing follow-up time.
    qint64 addFollowUp(const QString& name, const QString& on, const QVariant& time);
    // Every subject built in one test shares m_settingsFile, so what one instance has already
    // shown is visible to the next.
    std::unique_ptr<app::FollowUpReminders> reminders(RecordingSink* sink);

    std::unique_ptr<TestDatabase> m_db;
    QString m_settingsFile;
};

void RemindersTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
}

void RemindersTest::init()
{
    // Fixing the clock before the database and any subject exist means every "now" in the test is
    // 10:00 until a test moves it.
    core::Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
    m_db = std::make_unique<TestDatabase>();
    m_settingsFile = m_db->folder() + QStringLiteral("/reminders.ini");
}

void RemindersTest::cleanup()
{
    // Closes screens such as the results screen opened by the click test, then drops the database
    // and unfixes the clock, so nothing carries into the next test.
    ui::Screens::closeAll();
    m_db.reset();
    core::Clock::reset();
}

qint64 RemindersTest::addFollowUp(const QString& name, const QString& on, const QVariant& time)
{
    // The id is returned so tests can reschedule the follow-up or compare it with a clicked
    // client.
    const qint64 id = m_db->addClient(name, name + QStringLiteral(" Ltd"));
    m_db->execute(QStringLiteral("update ClientDetails set FollowUpOn = ?, FollowUpTime = ? where ClientID = ?"),
                  {on, time, id});
    return id;
}

std::unique_ptr<app::FollowUpReminders> RemindersTest::reminders(RecordingSink* sink)
{
    return std::make_unique<app::FollowUpReminders>(sink, m_settingsFile);
}

void RemindersTest::showsFollowUpsAsTheyComeDue()
{
    // A null QString variant, so FollowUpTime is stored empty. The expected names below show that
    // such a follow-up is not delivered.
    const QVariant noTime = QVariant(QMetaType::fromType<QString>());
    addFollowUp(QStringLiteral("Later"), QStringLiteral("2007-03-12"), QStringLiteral("10:30:00"));
    addFollowUp(QStringLiteral("Now"), QStringLiteral("2007-03-12"), QStringLiteral("10:00:00"));
    addFollowUp(QStringLiteral("Morning"), QStringLiteral("2007-03-12"), QStringLiteral("08:15:00"));
    addFollowUp(QStringLiteral("Yesterday"), QStringLiteral("2007-03-11"), QStringLiteral("09:00:00"));
    addFollowUp(QStringLiteral("Tomorrow"), QStringLiteral("2007-03-13"), QStringLiteral("08:00:00"));
    addFollowUp(QStringLiteral("Any time"), QStringLiteral("2007-03-12"), noTime);

    RecordingSink sink;
    auto subject = reminders(&sink);
    subject->start(QStringLiteral("alice"));
    // At 10:00, Morning (08:15) and Now (exactly 10:00) are due, earliest first. Later (10:30) is
    // not due yet, and Yesterday and Tomorrow fall on other dates.
    QCOMPARE(sink.names(), (QStringList{QStringLiteral("Morning"), QStringLiteral("Now")}));
    QCOMPARE(sink.shown.at(1).company, QStringLiteral("Now Ltd"));
    // The due moment combines FollowUpOn and FollowUpTime.
    QCOMPARE(sink.shown.at(1).at, QDateTime(kToday, QTime(10, 0)));
    QCOMPARE(app::ReminderSink::title(sink.shown.at(1)), QStringLiteral("Follow-up: Now"));
    // The body is the company followed by the due time in 12-hour form.
    QCOMPARE(app::ReminderSink::body(sink.shown.at(1)), QStringLiteral("Now Ltd, due at 10:00 AM"));

    core::Clock::setFixed(QDateTime(kToday, QTime(10, 30)));
    // At 10:30 only Later is new. The size of 3 shows Morning and Now are not delivered a second
    // time.
    subject->check();
    QCOMPARE(sink.names().last(), QStringLiteral("Later"));
    QCOMPARE(sink.shown.size(), 3);

    // After logout nothing more appears.
    subject->stop();
    QVERIFY(!subject->isRunning());
    // Even a day later, a stopped subject delivers nothing on check.
    core::Clock::setFixed(QDateTime(QDate(2007, 3, 13), QTime(9, 0)));
    subject->check();
    QCOMPARE(sink.shown.size(), 3);
}

void RemindersTest::neverTwiceForTheSameFollowUp()
{
    const qint64 moved = addFollowUp(QStringLiteral("Moved"), QStringLiteral("2007-03-12"), QStringLiteral("09:00:00"));
    addFollowUp(QStringLiteral("Kept"), QStringLiteral("2007-03-12"), QStringLiteral("09:30:00"));

    RecordingSink first;
    auto session = reminders(&first);
    session->start(QStringLiteral("alice"));
    // A check straight after start adds nothing to the two already shown.
    session->check();
    QCOMPARE(first.shown.size(), 2);

    // Logging out and in again, or a new start of the program, remembers them.
    session.reset();
    RecordingSink second;
    session = reminders(&second);
    session->start(QStringLiteral("alice"));
    QCOMPARE(second.shown.size(), 0);

    // Another user on the same machine has reminders of their own.
    RecordingSink otherUser;
    auto other = reminders(&otherUser);
    // A different user name, even one containing a slash, gets both follow-ups, so shown records
    // are kept apart per user.
    other->start(QStringLiteral("bob/sales"));
    QCOMPARE(otherUser.shown.size(), 2);

    // A follow-up moved to a new time is reminded of again when that time comes.
    m_db->execute(QStringLiteral("update ClientDetails set FollowUpTime = ? where ClientID = ?"),
                  {QStringLiteral("11:00:00"), moved});
    // After the move to 11:00, a check at 10:00 still shows nothing, because Moved is no longer
    // due.
    session->check();
    QCOMPARE(second.shown.size(), 0);
    core::Clock::setFixed(QDateTime(kToday, QTime(11, 0, 5)));
    // At 11:00:05 Moved is shown again. The remembered entry therefore depends on the due time as
    // well as the client.
    session->check();
    QCOMPARE(second.names(), QStringList{QStringLiteral("Moved")});
}

void RemindersTest::waitsForTheNextFollowUpAtMostAMinute_data()
{
    // An empty nextOn means no upcoming follow-up is added. waitMs is the delay expected from
    // nextCheckInMs.
    QTest::addColumn<QString>("nextOn");
    QTest::addColumn<QString>("nextAt");
    QTest::addColumn<int>("waitMs");
    // 10:00:10 minus the 10:00 clock is 10000 ms. Follow-ups an hour or more away are capped at
    // kLongestWaitMs.
    QTest::newRow("in ten seconds") << QStringLiteral("2007-03-12") << QStringLiteral("10:00:10") << 10000;
    QTest::newRow("in an hour") << QStringLiteral("2007-03-12") << QStringLiteral("11:00:00")
                                << app::FollowUpReminders::kLongestWaitMs;
    QTest::newRow("tomorrow early") << QStringLiteral("2007-03-13") << QStringLiteral("00:00:00")
                                    << app::FollowUpReminders::kLongestWaitMs;
    QTest::newRow("none") << QString() << QString() << app::FollowUpReminders::kLongestWaitMs;
}

void RemindersTest::waitsForTheNextFollowUpAtMostAMinute()
{
    QFETCH(QString, nextOn);
    QFETCH(QString, nextAt);
    QFETCH(int, waitMs);
    // Past is already due at start, so only the Next row can shorten the wait.
    addFollowUp(QStringLiteral("Past"), QStringLiteral("2007-03-12"), QStringLiteral("09:59:59"));
    if (!nextOn.isEmpty())
        addFollowUp(QStringLiteral("Next"), nextOn, nextAt);

    RecordingSink sink;
    auto subject = reminders(&sink);
    subject->start(QStringLiteral("alice"));
    QVERIFY(subject->isRunning());
    QCOMPARE(subject->nextCheckInMs(), waitMs);
    if (!nextOn.isEmpty()) {
        data::ConnectionScope connection;
        // The lookup must return exactly the Next follow-up, including the one on the following
        // date.
        QCOMPARE(data::nextFollowUpAfter(connection, core::Clock::now()),
                 std::optional<QDateTime>(
                     QDateTime(QDate::fromString(nextOn, Qt::ISODate), QTime::fromString(nextAt, Qt::ISODate))));
    }
}

void RemindersTest::clickOpensTheClientInTheResults()
{
    const qint64 id = addFollowUp(QStringLiteral("Due"), QStringLiteral("2007-03-12"), QStringLiteral("09:00:00"));
    // A second follow-up at the same time makes sure the click opens only the clicked client.
    addFollowUp(QStringLiteral("Other"), QStringLiteral("2007-03-12"), QStringLiteral("09:00:00"));
    RecordingSink sink;
    auto subject = reminders(&sink);
    qint64 opened = 0;
    connect(subject.get(), &app::FollowUpReminders::openClient, this, [&opened](qint64 client) { opened = client; });
    subject->start(QStringLiteral("alice"));
    // Simulates the user clicking the reminder. The subject is expected to pass the same id on
    // through openClient.
    emit sink.clicked(id);
    QCOMPARE(opened, id);

    app::showClientInResults(id);
    auto* results = ui::Screens::find<search::frmResults>(ui::Screen::Results);
    QVERIFY(results);
    QCOMPARE(results->filter(), data::clientFilter(id));
    // Only the clicked client matches the filter, so exactly one result is listed.
    QCOMPARE(results->lblSearchresults()->text(), QStringLiteral("1 Results Found"));
}

// The reminders' timer comes due while a handler's open of the connection waits for
// the user to type the server's password: the check must not open the connection a
// second time (and ask a second time) beneath the question.
void RemindersTest::nothingIsCheckedWhileTheServerPasswordIsAsked()
{
    addFollowUp(QStringLiteral("Soon"), QStringLiteral("2007-03-12"), QStringLiteral("10:00:01"));
    RecordingSink sink;
    auto subject = reminders(&sink);
    subject->start(QStringLiteral("alice"));
    // Soon is due at 10:00:01, one second after the fixed 10:00.
    QCOMPARE(subject->nextCheckInMs(), 1000);

    // The data source now names a server that asks for a password.
    FakeServer server(FakeServer::Behaviour::AsksForPassword, QStringLiteral("secret"));
    // Registers the PostgreSQL driver next to the data source file, then rewrites the data source
    // to point at the fake server's port.
    QFile odbcinst(QFileInfo(m_db->systemIniFile()).absolutePath() + QStringLiteral("/odbcinst.ini"));
    QVERIFY(odbcinst.open(QIODevice::Append));
    odbcinst.write("\n[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n");
    odbcinst.close();
    QFile odbc(m_db->systemIniFile());
    QVERIFY(odbc.open(QIODevice::WriteOnly | QIODevice::Truncate));
    odbc.write(QStringLiteral("[Quorvendale]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%1\n"
                              "Database=sales\nUsername=sales\n")
                   .arg(server.port())
                   .toUtf8());
    odbc.close();
    // Reloading the configuration, dropping the open connection and forgetting any stored password
    // make the next open reach the fake server and ask.
    TestDatabase::reloadOdbcConfiguration();
    data::discardConnection();
    data::forgetServerPassword();

    int asked = 0;
    data::setServerPasswordPrompt([&asked](const QString& user, const QString& where) {
        ++asked;
        // Typed a while after the reminders' timer came due.
        QTimer::singleShot(2500, [] {
            if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                dialog->setTextValue(QStringLiteral("secret"));
                dialog->accept();
            }
        });
        return ui::askServerPassword(nullptr, user, where);
    });
    // Restores the default prompt and clears the password on every exit, including a failed
    // QVERIFY.
    auto forgetPrompt = qScopeGuard([] {
        data::setServerPasswordPrompt({});
        data::forgetServerPassword();
    });
    QVERIFY_THROWS_EXCEPTION(data::DbError, [] {
        data::ConnectionScope connection;
    }());
    // One prompt and one password received show that the timer check did not open a second
    // connection beneath the dialog.
    QCOMPARE(asked, 1);
    QCOMPARE(server.passwordsReceived(), QStringList{QStringLiteral("secret")});
    QVERIFY(sink.shown.isEmpty());
    // The check is tried again soon after.
    QVERIFY(subject->isRunning());
    QCOMPARE(subject->nextCheckInMs(), app::FollowUpReminders::kWhileAskingWaitMs);
    subject->stop();
}

void RemindersTest::desktopNotificationOnASessionBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QProcess bus;
    // --print-address=1 writes the bus address to stdout, and the first line read below is that
    // address.
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    // Stops the daemon on every exit from the test, including a skip or a failed check.
    auto stopBus = qScopeGuard([&bus] {
        bus.terminate();
        bus.waitForFinished(5000);
    });

    // The service and the program each have their own connection, as on a desktop.
    QDBusConnection serviceSide = QDBusConnection::connectToBus(address, QStringLiteral("service"));
    QDBusConnection programSide = QDBusConnection::connectToBus(address, QStringLiteral("program"));
    QVERIFY(serviceSide.isConnected() && programSide.isConnected());
    FakeNotificationService service;
    QVERIFY(serviceSide.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                       QDBusConnection::ExportAllSlots));
    // Both the object path and the well-known name are needed for the program's calls to reach
    // Notify.
    QVERIFY(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));

    const qint64 id = addFollowUp(QStringLiteral("Due"), QStringLiteral("2007-03-12"), QStringLiteral("09:45:00"));
    std::unique_ptr<app::ReminderSink> sink(app::makeDBusReminderSink(programSide, nullptr));
    qint64 clicked = 0;
    connect(sink.get(), &app::ReminderSink::clicked, this, [&clicked](qint64 client) { clicked = client; });
    app::FollowUpReminders subject(sink.get(), m_settingsFile);
    subject.start(QStringLiteral("alice"));

    // QTRY_COMPARE spins the event loop until the asynchronous D-Bus call has arrived.
    QTRY_COMPARE(service.summaries, QStringList{QStringLiteral("Follow-up: Due")});
    QCOMPARE(service.bodies, QStringList{QStringLiteral("Due Ltd, due at 09:45 AM")});
    // The default action lets the service report clicks on the notification itself.
    QVERIFY(service.actions.contains(QStringLiteral("default")));

    // The service reports the click on notification 101, the one it numbered.
    QDBusMessage click =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    // 101 is the id Notify returned for the first notification; the sink has to map it back to the
    // client id.
    click << 101U << QStringLiteral("default");
    // The signal is sent again on each retry until the program side has handled one.
    QTRY_VERIFY(serviceSide.send(click) && clicked != 0);
    QCOMPARE(clicked, id);

    // The named connections are dropped here, before the scope guard stops the daemon at the end
    // of the function.
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
}

// Creates the QApplication that the widget and D-Bus tests need. The moc include is required
// because the Q_OBJECT classes are declared in this file.
QTEST_MAIN(RemindersTest)
#include "test_reminders.moc"
