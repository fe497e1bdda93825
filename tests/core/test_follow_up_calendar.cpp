/*
 * Checks the follow-up calendar export by parsing what buildFollowUpCalendar produces, both with
 * libical and with an external Python script. It also tests newestLogBlock and writeCalendarFile
 * on their own. sample() gives two follow-ups: one with a time of day, a log and revision 3, and
 * one with only a date. eventOf() finds an event by UID in a parsed calendar, and sequenceOf()
 * reads its SEQUENCE. Each export gets a fixed stamp, so the output depends only on the follow-ups
 * passed in.
 */
#include "core/FollowUpCalendar.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <libical/ical.h>
#include <memory>

using core::CalendarFollowUp;

namespace {

// Deleter for the tree libical returns, so a parsed calendar is freed when its Parsed goes out of
// scope, including when a failed check returns early.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Parsed = std::unique_ptr<icalcomponent, ComponentFree>;

// The export time passed to each build; reExportUpdatesTheSameEvents moves it 600 s later.
const QDateTime kStamp(QDate(2026, 12, 14), QTime(6, 0), QTimeZone::utc());

// A log as the program writes it: newest block first, CR LF line ends, an empty line between blocks.
const QString kLog = QStringLiteral("COMMENT BY asha ON 14 Dec 2026\r\nCalled; wants a demo, call back; at 10\r\n"
                                    "\r\nCLIENT ADDED BY admin ON 01 Dec 2026\r\nFrom the fair");

// Fields in order: client ID, name, company, day, time, log, revision. The first entry puts a
// comma and a semicolon in the company and the log, which iCalendar text must escape; the second
// has a non-ASCII name, no time and no log.
std::vector<CalendarFollowUp> sample()
{
    return {
        {7, QStringLiteral("Asha Rao"), QStringLiteral("Acme, Ltd; Pune"), QDate(2027, 1, 4), QTime(9, 30), kLog, 3},
        {9, QStringLiteral("Łukasz"), QString(), QDate(2027, 1, 5), std::nullopt, QString(), 0},
    };
}

Parsed parse(const QByteArray& text)
{
    // libical returns null when nothing parses, which each test checks before use.
    return Parsed(icalparser_parse_string(text.constData()));
}

icalcomponent* eventOf(icalcomponent* calendar, const QByteArray& uid)
{
    // Walks the events with libical's per-component iterator, which get_first restarts, and
    // returns the first event whose UID matches, or null if none does.
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        if (QByteArray(icalcomponent_get_uid(event)) == uid)
            return event;
    }
    return nullptr;
}

int sequenceOf(icalcomponent* event)
{
    // Reads the first SEQUENCE property of the event; every exported event is expected to carry
    // one.
    return icalproperty_get_sequence(icalcomponent_get_first_property(event, ICAL_SEQUENCE_PROPERTY));
}

} // namespace

class FollowUpCalendarTest : public QObject {
    Q_OBJECT
private slots:
    void libicalReadsBackEveryEvent();
    void reExportUpdatesTheSameEvents();
    void pythonReaderAcceptsTheFile();
    void newestLogBlock_data();
    void newestLogBlock();
    void unwritableFolderIsToldClearly();
};

void FollowUpCalendarTest::libicalReadsBackEveryEvent()
{
    const QByteArray text = core::buildFollowUpCalendar(sample(), kStamp);
    QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
    Parsed calendar = parse(text);
    QVERIFY(calendar);
    // libical adds error properties where it could not read a line, so zero means the text parsed
    // cleanly.
    QCOMPARE(icalcomponent_count_errors(calendar.get()), 0);
    // The rules of a published calendar: the properties each component must and may carry.
    QVERIFY(icalrestriction_check(calendar.get()));
    // One event for each follow-up passed in.
    QCOMPARE(icalcomponent_count_components(calendar.get(), ICAL_VEVENT_COMPONENT), 2);

    icalcomponent* timed = eventOf(calendar.get(), "quorvendale-followup-client-7");
    QVERIFY(timed);
    // The company's comma and semicolon survive the round trip through escaping.
    QCOMPARE(QString::fromUtf8(icalcomponent_get_summary(timed)),
             QStringLiteral("Follow up: Asha Rao (Acme, Ltd; Pune)"));
    // Only the newest log block becomes the description, with its CR LF line ends turned into LF.
    QCOMPARE(QString::fromUtf8(icalcomponent_get_description(timed)),
             QStringLiteral("COMMENT BY asha ON 14 Dec 2026\nCalled; wants a demo, call back; at 10"));
    // SEQUENCE equals the revision passed in.
    QCOMPARE(sequenceOf(timed), 3);
    const icaltimetype start = icalcomponent_get_dtstart(timed);
    QVERIFY(!start.is_date);
    // A timed follow-up is stored as a UTC date-time.
    QVERIFY(icaltime_is_utc(start));
    // The follow-up time is local, so the expected start is converted to UTC here; this keeps the
    // check right in any time zone the test runs in.
    const QDateTime localStart(QDate(2027, 1, 4), QTime(9, 30));
    const QDateTime utcStart = localStart.toUTC();
    QCOMPARE(QDateTime(QDate(start.year, start.month, start.day), QTime(start.hour, start.minute), QTimeZone::utc()),
             utcStart);
    const icaltimetype end = icalcomponent_get_dtend(timed);
    // The event lasts kFollowUpMinutes, compared in seconds between end and start.
    QCOMPARE(icaltime_as_timet(end) - icaltime_as_timet(start), time_t{core::kFollowUpMinutes * 60});
    icalcomponent* alarm = icalcomponent_get_first_component(timed, ICAL_VALARM_COMPONENT);
    QVERIFY(alarm);
    const icaltriggertype trigger =
        icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
    // The trigger is a negative duration: kAlarmMinutesBefore minutes before the start, expressed
    // in seconds.
    QCOMPARE(icaldurationtype_as_int(trigger.duration), -core::kAlarmMinutesBefore * 60);

    // No time of day: an all-day event, its alarm in the morning of the day.
    icalcomponent* allDay = eventOf(calendar.get(), "quorvendale-followup-client-9");
    QVERIFY(allDay);
    QCOMPARE(QString::fromUtf8(icalcomponent_get_summary(allDay)), QStringLiteral("Follow up: Łukasz"));
    const icaltimetype day = icalcomponent_get_dtstart(allDay);
    // A DATE value, with no time part.
    QVERIFY(day.is_date);
    QCOMPARE(QDate(day.year, day.month, day.day), QDate(2027, 1, 5));
    QVERIFY(icalcomponent_get_dtend(allDay).is_date);
    // An empty log writes no DESCRIPTION at all.
    QVERIFY(!icalcomponent_get_first_property(allDay, ICAL_DESCRIPTION_PROPERTY));
    alarm = icalcomponent_get_first_component(allDay, ICAL_VALARM_COMPONENT);
    QVERIFY(alarm);
    // The trigger here is positive: kAllDayAlarmHour hours after the day begins.
    QCOMPARE(icaldurationtype_as_int(
                 icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY)).duration),
             core::kAllDayAlarmHour * 3600);
}

void FollowUpCalendarTest::reExportUpdatesTheSameEvents()
{
    // The same follow-up moved to 6 Jan 2027, with its revision raised from 3 to 4.
    std::vector<CalendarFollowUp> changed = sample();
    changed[0].day = QDate(2027, 1, 6);
    changed[0].revision = 4;
    Parsed before = parse(core::buildFollowUpCalendar(sample(), kStamp));
    // Exported again 600 s later, as a second export would be.
    Parsed after = parse(core::buildFollowUpCalendar(changed, kStamp.addSecs(600)));
    icalcomponent* was = eventOf(before.get(), "quorvendale-followup-client-7");
    icalcomponent* is = eventOf(after.get(), "quorvendale-followup-client-7");
    // The UID depends on the client, not on the day, so the moved follow-up keeps its event.
    QVERIFY(was && is);
    // A higher SEQUENCE marks the newer version of the event.
    QVERIFY(sequenceOf(is) > sequenceOf(was));
    QCOMPARE(icalcomponent_get_dtstart(is).day, 6);
    // An unchanged follow-up keeps its SEQUENCE even though the export time moved.
    QCOMPARE(sequenceOf(eventOf(after.get(), "quorvendale-followup-client-9")),
             sequenceOf(eventOf(before.get(), "quorvendale-followup-client-9")));
}

void FollowUpCalendarTest::pythonReaderAcceptsTheFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(core::calendarFileName());
    // An empty message means the file was written.
    QCOMPARE(core::writeCalendarFile(path, core::buildFollowUpCalendar(sample(), kStamp)), QString());
    QProcess python;
    // Debian's own interpreter, which python3-icalendar installs for.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QV_TEST_SOURCE_DIR "/core/check_calendar.py"), path, QStringLiteral("2")});
    // The script receives the file and the number of events it must find; 60000 ms allows for a
    // slow start.
    QVERIFY(python.waitForFinished(60000));
    // Both output streams are joined, so a failure message shows the script's errors.
    const QString output = QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0, qPrintable(output));
    // The script prints each event as UID, summary and start date separated by bars.
    QVERIFY2(output.contains(QStringLiteral("quorvendale-followup-client-7|Follow up: Asha Rao (Acme, Ltd; Pune)|")),
             qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("quorvendale-followup-client-9|Follow up: Łukasz|2027-01-05")),
             qPrintable(output));
}

void FollowUpCalendarTest::newestLogBlock_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("block");
    // Only the first block, up to the empty line, with LF line ends.
    QTest::newRow("two blocks") << kLog << "COMMENT BY asha ON 14 Dec 2026\nCalled; wants a demo, call back; at 10";
    // A single block loses the trailing CR LF pair and the empty line after it.
    QTest::newRow("one block") << "CLIENT ADDED BY admin\r\nhello\r\n\r\n"
                               << "CLIENT ADDED BY admin\nhello";
    // An empty log gives an empty block.
    QTest::newRow("empty log") << ""
                               << "";
    // A log with LF line ends only is split the same way.
    QTest::newRow("line feeds only") << "A\nB\n\nC"
                                     << "A\nB";
}

void FollowUpCalendarTest::newestLogBlock()
{
    QFETCH(QString, log);
    QFETCH(QString, block);
    QCOMPARE(core::newestLogBlock(log), block);
}

void FollowUpCalendarTest::unwritableFolderIsToldClearly()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A path inside a folder that was never created.
    const QString missing = folder.filePath(QStringLiteral("gone/") + core::calendarFileName());
    // The message names the cause; an empty return would mean the write succeeded.
    QVERIFY(core::writeCalendarFile(missing, "x").contains(QStringLiteral("does not exist")));
    // A folder that not even root may add files to.
    const QString failure = core::writeCalendarFile(QStringLiteral("/proc/") + core::calendarFileName(), "x");
    QVERIFY2(failure.contains(QStringLiteral("cannot be written to")), qPrintable(failure));
}

QTEST_GUILESS_MAIN(FollowUpCalendarTest)
#include "test_follow_up_calendar.moc"
