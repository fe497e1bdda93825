/*
 * Tests how follow-ups are read from the client table, their revisions and change fingerprint, the
 * one-off calendar export, and the CalendarFeed that keeps a calendar file in one user's chosen
 * folder. The clock is fixed for the whole run, so day offsets from kToday are stable. Each test
 * gets a new database in init, and the message log is cleared so lastText shows only that test's
 * messages. addFollowUp adds a client with a follow-up day, an optional time and a comment log.
 * The tests then compare what readFollowUpEvents, followUpsFingerprint, exportFollowUpsTo and the
 * feed produce.
 */
#include "app/CalendarFeed.h"
#include "core/Clock.h"
#include "core/FollowUpCalendar.h"
#include "data/engine/Connection.h"
#include "data/engine/Values.h"
#include "data/followups/CalendarFollowUps.h"
#include "search/CalendarCommands.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class CalendarFeedTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void followUpsAreReadByDayAndTime();
    void aChangedFollowUpComesWithAHigherRevision();
    void exportWritesOneEventPerFollowUp();
    void feedRewritesTheFileOnlyAfterAChange();
    void unwritableFolderIsRefusedWithAMessage();

private:
    qint64 addFollowUp(const QString& name, const QDate& day, const std::optional<QTime>& time,
                       const QString& company = QStringLiteral("Acme"));
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

// Every day in the tests is an offset from this one, and initTestCase fixes the clock to it.
const QDate kToday(2027, 1, 4);

std::vector<data::FollowUpEvent> readEvents(const data::SearchFilter& filter)
{
    // Each helper opens its own ConnectionScope for just one read.
    data::ConnectionScope connection;
    return data::readFollowUpEvents(connection, filter);
}

QString fingerprint()
{
    data::ConnectionScope connection;
    return data::followUpsFingerprint(connection);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so the contains checks fail instead of
    // erroring.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void CalendarFeedTest::initTestCase()
{
    prepareWidgetTests();
    core::Clock::setFixed(QDateTime(kToday, QTime(8, 0)));
}

void CalendarFeedTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    ui::MessageBox::clearShown();
}

void CalendarFeedTest::cleanup()
{
    m_db.reset();
}

qint64 CalendarFeedTest::addFollowUp(const QString& name, const QDate& day, const std::optional<QTime>& time,
                                     const QString& company)
{
    const qint64 id = m_db->addClient(name, company);
    // The log uses CRLF line ends and a blank line between entries; the export test expects only
    // the first entry's two lines in the DESCRIPTION, joined by an escaped \n.
    m_db->execute("update ClientDetails set FollowUpOn = ?, FollowUpTime = ?, Comments = ? where ClientID = ?",
                  {data::sqlDate(day), data::sqlTime(time),
                   QStringLiteral("CALL BY asha\r\nAsked for prices\r\n\r\nCLIENT ADDED BY admin\r\nFair"), id});
    return id;
}

void CalendarFeedTest::followUpsAreReadByDayAndTime()
{
    const qint64 late = addFollowUp("Late", kToday.addDays(1), QTime(16, 0));
    const qint64 early = addFollowUp("Early", kToday.addDays(1), QTime(9, 15));
    const qint64 allDay = addFollowUp("All day", kToday, std::nullopt, "Globex");
    // One day beyond kCalendarPastDays back, so it falls outside the recent-and-coming window but
    // can still be found by its id.
    const qint64 old = addFollowUp("Old", kToday.addDays(-search::kCalendarPastDays - 1), QTime(9, 0));
    m_db->addClient("No follow-up", "Acme");

    const std::vector<data::FollowUpEvent> events = readEvents(search::recentAndComingFollowUps());
    // Three of the five clients qualify, since one is too far back and one has no follow-up; they
    // come by day, then time, so today's all-day follow-up is first.
    QCOMPARE(events.size(), std::size_t{3});
    QCOMPARE(events[0].clientId, allDay);
    QCOMPARE(events[0].time, std::nullopt);
    QCOMPARE(events[0].company, QStringLiteral("Globex"));
    QCOMPARE(events[1].clientId, early);
    QCOMPARE(events[1].time, std::optional<QTime>(QTime(9, 15)));
    QCOMPARE(events[2].clientId, late);
    QVERIFY(events[2].log.startsWith(QStringLiteral("CALL BY asha")));

    // The results screen's filter narrows them: the listed clients' follow-ups only.
    const data::SearchFilter company{{{data::SearchField::Company, data::SearchMatch::Prefix, {"glob"}}}};
    // The lower-case prefix finds the one Globex client, so the company prefix matches regardless
    // of case.
    QCOMPARE(readEvents(company).size(), std::size_t{1});
    const data::SearchFilter oldOnly{{{data::SearchField::ClientId, data::SearchMatch::Equals, {old}}}};
    // Filtering by id alone reaches the old follow-up that the date window left out.
    QCOMPARE(readEvents(oldOnly).size(), std::size_t{1});
}

void CalendarFeedTest::aChangedFollowUpComesWithAHigherRevision()
{
    const qint64 id = addFollowUp("Asha", kToday, QTime(10, 0));
    // An empty filter reads every follow-up, and this client's is the only one.
    const qint64 before = readEvents({}).front().revision;
    const QString fingerprintBefore = fingerprint();
    m_db->execute("update ClientDetails set FollowUpOn = ?, RowVersion = RowVersion + 1 where ClientID = ?",
                  {data::sqlDate(kToday.addDays(2)), id});
    QVERIFY(readEvents({}).front().revision > before);
    QVERIFY(fingerprint() != fingerprintBefore);
    const QString afterChange = fingerprint();
    // Deleting the row must change the fingerprint as well, so a vanished follow-up also counts as
    // a change.
    m_db->execute("delete from ClientDetails where ClientID = ?", {id});
    QVERIFY(fingerprint() != afterChange);
}

void CalendarFeedTest::exportWritesOneEventPerFollowUp()
{
    addFollowUp("Asha", kToday, QTime(10, 0));
    addFollowUp("Ravi", kToday.addDays(3), std::nullopt);
    QTemporaryDir folder;
    const QString path = folder.filePath("follow-ups.ics");
    // Returns true on success and reports through a message box, whose recorded text is checked
    // next.
    QVERIFY(search::exportFollowUpsTo(nullptr, search::recentAndComingFollowUps(), path));
    QVERIFY2(ui::MessageBox::lastText().startsWith(QStringLiteral("2 follow-ups were exported")),
             qPrintable(ui::MessageBox::lastText()));
    const QByteArray calendar = contents(path);
    // Two follow-ups, two events.
    QCOMPARE(calendar.count("BEGIN:VEVENT"), 2);
    QVERIFY(calendar.contains("SUMMARY:Follow up: Ravi (Acme)"));
    // The all-day follow-up is written as a DATE value with no time.
    QVERIFY(calendar.contains("DTSTART;VALUE=DATE:20270107"));
    QVERIFY(calendar.contains("DESCRIPTION:CALL BY asha\\nAsked for prices\r\n"));
}

void CalendarFeedTest::feedRewritesTheFileOnlyAfterAChange()
{
    const qint64 id = addFollowUp("Asha", kToday, QTime(10, 0));
    QTemporaryDir settings;
    QTemporaryDir folder;
    // The feed keeps its settings in an ini file in a temporary folder, so a second feed built on
    // the same file sees what the first stored.
    app::CalendarFeed feed(settings.filePath("calendar.ini"));
    feed.start("asha");
    // A user with no stored folder starts with the feed off.
    QCOMPARE(feed.folder(), QString());
    // keepIn stores the folder and writes the file straight away, as the DTSTART check below
    // shows.
    QVERIFY(feed.keepIn(nullptr, folder.path()));
    const QString path = feed.filePath();
    QCOMPARE(path, folder.filePath(core::calendarFileName()));
    QVERIFY(contents(path).contains("DTSTART:"));

    // Kept for the user across runs of the program, not for another user.
    app::CalendarFeed again(settings.filePath("calendar.ini"));
    again.start("asha");
    QCOMPARE(again.filePath(), path);
    again.start("ravi");
    QCOMPARE(again.filePath(), QString());

    // Nothing changed: the file is not written again.
    feed.refresh();
    QFile::remove(path);
    feed.refresh();
    QVERIFY(!QFile::exists(path));
    // A follow-up changed on some desk: the next check writes the file.
    m_db->execute("update ClientDetails set FollowUpOn = ?, RowVersion = RowVersion + 1 where ClientID = ?",
                  {data::sqlDate(kToday.addDays(1)), id});
    feed.refresh();
    // After the one change, the rewritten event shows SEQUENCE:1.
    QVERIFY(contents(path).contains("SEQUENCE:1"));

    feed.turnOff();
    // Turning the feed off clears the stored folder, so there is no file path.
    QCOMPARE(feed.filePath(), QString());
    feed.stop();
}

void CalendarFeedTest::unwritableFolderIsRefusedWithAMessage()
{
    QTemporaryDir settings;
    app::CalendarFeed feed(settings.filePath("calendar.ini"));
    feed.start("asha");
    // A folder that not even root may add files to.
    QVERIFY(!feed.keepIn(nullptr, QStringLiteral("/proc")));
    QVERIFY2(ui::MessageBox::lastText().contains(QStringLiteral("/proc cannot be written to")),
             qPrintable(ui::MessageBox::lastText()));
    // A refused folder is not stored.
    QCOMPARE(feed.folder(), QString());
    // The one-off export to the same folder fails too, even with an empty filter, and shows its
    // own message.
    QVERIFY(!search::exportFollowUpsTo(nullptr, {}, QStringLiteral("/proc/follow-ups.ics")));
    QVERIFY(ui::MessageBox::lastText().startsWith(QStringLiteral("The calendar file could not be written.")));
}

QTEST_MAIN(CalendarFeedTest)
#include "test_calendar_feed.moc"
