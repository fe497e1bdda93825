/*
 * Turns client follow-ups into one iCalendar text built with libical and writes it to disk in one
 * step. buildFollowUpCalendar serialises an empty calendar frame, cuts off its closing line and
 * appends each event as eventFor builds it, with times made UTC by utcTime or kept as plain dates
 * by dateOnly. Texts pass through propertyText before libical sees them. exportFollowUps reads the
 * events, then hands the built text to writeCalendarFile, which reports failure as a message.
 */
#include "core/FollowUpCalendar.h"

#include "data/engine/Connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>
#include <cstdlib>
#include <libical/ical.h>
#include <memory>

namespace core {
namespace {

// Lets Component free a libical component with icalcomponent_free however the function is left.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// Copies the moment's UTC fields into a libical time tagged with the UTC zone, dropping
// milliseconds: 14:30 in a zone five hours ahead of UTC becomes 09:30:00.
icaltimetype utcTime(const QDateTime& moment)
{
    const QDateTime utc = moment.toUTC();
    icaltimetype t = icaltime_null_time();
    t.year = utc.date().year();
    t.month = utc.date().month();
    t.day = utc.date().day();
    t.hour = utc.time().hour();
    t.minute = utc.time().minute();
    t.second = utc.time().second();
    t.zone = icaltimezone_get_utc_timezone();
    return t;
}

// A date-only value, so DTSTART and DTEND come out as whole days with no time of day.
icaltimetype dateOnly(const QDate& day)
{
    icaltimetype t = icaltime_null_date();
    t.year = day.year();
    t.month = day.month();
    t.day = day.day();
    return t;
}

// Texts go to libical as UTF-8 with plain line feeds; it escapes them itself. Other
// control characters have no place in a property value.
QByteArray propertyText(const QString& text)
{
    QString plain = text;
    // Windows line ends go first; replacing lone carriage returns first would turn each \r\n into
    // two line feeds.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    // Every control character other than tab and line feed becomes a space, one for one.
    for (QChar& c : plain) {
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t')
            c = u' ';
    }
    return plain.toUtf8();
}

QString summaryOf(const CalendarFollowUp& followUp)
{
    const QString client = followUp.clientName.trimmed();
    const QString company = followUp.company.trimmed();
    if (company.isEmpty())
        return QStringLiteral("Follow up: %1").arg(client);
    if (client.isEmpty())
        return QStringLiteral("Follow up: %1").arg(company);
    return QStringLiteral("Follow up: %1 (%2)").arg(client, company);
}

icalcomponent* alarmFor(const CalendarFollowUp& followUp, const QByteArray& summary)
{
    icalcomponent* alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    // A timed trigger counts back from the start: -15 * 60 = -900 seconds, fifteen minutes before.
    // An all-day event starts at midnight, so 9 * 3600 = 32400 seconds later rings at 09:00.
    const int seconds = followUp.time ? -kAlarmMinutesBefore * 60 : kAllDayAlarmHour * 3600;
    icalcomponent_add_property(alarm, icalproperty_new_trigger(icaltriggertype_from_int(seconds)));
    icalcomponent_add_property(alarm, icalproperty_new_description(summary.constData()));
    return alarm;
}

icalcomponent* eventFor(const CalendarFollowUp& followUp, const icaltimetype& stamp, const QTimeZone& zone)
{
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(followUpUid(followUp.clientId).constData()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, icalproperty_new_sequence(static_cast<int>(followUp.revision)));
    if (followUp.time) {
        // Day and time are read as wall-clock time in the system zone, then stored in UTC; 10:00
        // local ends kFollowUpMinutes later, at 10:30 local.
        const QDateTime start(followUp.day, *followUp.time, zone);
        icalcomponent_add_property(event, icalproperty_new_dtstart(utcTime(start)));
        icalcomponent_add_property(event, icalproperty_new_dtend(utcTime(start.addSecs(kFollowUpMinutes * 60))));
    } else {
        icalcomponent_add_property(event, icalproperty_new_dtstart(dateOnly(followUp.day)));
        // DTEND of a date-only event is exclusive, so a follow-up on 5 March ends on 6 March and
        // covers one day.
        icalcomponent_add_property(event, icalproperty_new_dtend(dateOnly(followUp.day.addDays(1))));
        // A whole day's reminder does not make the person look busy all day.
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    }
    // Encoded once and reused as the alarm's description.
    const QByteArray summary = propertyText(summaryOf(followUp));
    icalcomponent_add_property(event, icalproperty_new_summary(summary.constData()));
    const QString block = newestLogBlock(followUp.log);
    // An empty log gives the event no DESCRIPTION at all.
    if (!block.isEmpty())
        icalcomponent_add_property(event, icalproperty_new_description(propertyText(block).constData()));
    icalcomponent_add_component(event, alarmFor(followUp, summary));
    return event;
}

// Makes a non-standard X- property, whose name is set separately from its value.
icalproperty* extension(const char* name, const char* value)
{
    icalproperty* property = icalproperty_new_x(value);
    icalproperty_set_x_name(property, name);
    return property;
}

QByteArray serialised(icalcomponent* component)
{
    // The _r variant returns a buffer the caller owns, hence the copy and std::free.
    char* text = icalcomponent_as_ical_string_r(component);
    QByteArray result(text);
    std::free(text);
    return result;
}

} // namespace

QByteArray followUpUid(qint64 clientId)
{
    return QByteArrayLiteral("quorvendale-followup-client-") + QByteArray::number(clientId);
}

QString newestLogBlock(const QString& log)
{
    // Blocks are parted by one empty line; the newest comes first.
    QString normalised = log;
    // Only \r\n pairs are folded; trimming before the search keeps leading blank lines from making
    // an empty first block. "Called\n\nEmailed" gives "Called"; a log with no empty line comes
    // back whole.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString trimmed = normalised.trimmed();
    const qsizetype end = trimmed.indexOf(QStringLiteral("\n\n"));
    return end < 0 ? trimmed : trimmed.left(end).trimmed();
}

QByteArray buildFollowUpCalendar(const std::vector<CalendarFollowUp>& followUps, const QDateTime& stamp)
{
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Quorvendale//Follow-ups//EN"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    icalcomponent_add_property(calendar.get(), extension("X-WR-CALNAME", "Quorvendale follow-ups"));
    // Serialised with no events so its closing line can be cut off and the events spliced in
    // before it.
    QByteArray result = serialised(calendar.get());
    // Each event is made, written out and freed in turn, then placed inside the
    // calendar's frame: holding ten thousand events in one calendar first takes ten
    // times as long as the events themselves.
    const QByteArray end = QByteArrayLiteral("END:VCALENDAR\r\n");
    // If the text does not end with that closing line, the frame is returned as it is, with no
    // events.
    if (!result.endsWith(end))
        return result;
    result.chop(end.size());
    result.reserve(result.size() + static_cast<qsizetype>(followUps.size()) * 700 + end.size());
    const icaltimetype stampTime = utcTime(stamp);
    // Converted through the zone's rules read once: the C library's local time looks
    // at the zone file again for every time it converts.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (const CalendarFollowUp& followUp : followUps) {
        // Follow-ups without a valid day are left out of the text.
        if (!followUp.day.isValid())
            continue;
        // Each event is freed at the end of its iteration, so only one exists at a time.
        const Component event(eventFor(followUp, stampTime, zone));
        result += serialised(event.get());
    }
    result += end;
    return result;
}

QString calendarFileName()
{
    return QStringLiteral("quorvendale-followups.ics");
}

QString writeCalendarFile(const QString& path, const QByteArray& calendar)
{
    // Checked first so a missing folder gets its own message rather than an open error.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder.filePath()));
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("The folder %1 cannot be written to (%2).")
            .arg(QDir::toNativeSeparators(folder.filePath()), file.errorString());
    file.write(calendar);
    if (!file.commit())
        return QStringLiteral("The file %1 could not be written (%2).")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    // The empty text means the file was written.
    return {};
}

CalendarExport exportFollowUps(const data::SearchFilter& filter, const QString& path, const QDateTime& stamp)
{
    std::vector<CalendarFollowUp> followUps;
    {
        // The block ends the connection scope before the file is built; a DbError from reading
        // leaves before any file is touched.
        data::ConnectionScope connection;
        followUps = data::readFollowUpEvents(connection, filter);
    }
    const QString failure = writeCalendarFile(path, buildFollowUpCalendar(followUps, stamp));
    return {static_cast<qint64>(followUps.size()), failure};
}

} // namespace core
