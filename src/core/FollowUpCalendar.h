#pragma once

#include "data/followups/CalendarFollowUps.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

namespace core {

// One client's next follow-up; a higher revision tells a calendar program that the
// event is the newer version of the same one.
using CalendarFollowUp = data::FollowUpEvent;

// How long a timed follow-up lasts in the calendar, and when its alarm rings.
constexpr int kFollowUpMinutes = 30;
constexpr int kAlarmMinutesBefore = 15;
// An all-day follow-up rings at this hour of its day.
constexpr int kAllDayAlarmHour = 9;

// The event's identifier: the same for a client in every export, so that a calendar
// program replaces the event instead of adding another.
QByteArray followUpUid(qint64 clientId);

// The newest block of an interaction log, without its line-end pairs.
QString newestLogBlock(const QString& log);

// The follow-ups as one iCalendar text (RFC 5545), made and written out by libical.
// Timed follow-ups are local times given in UTC; `stamp` is when the export was made.
QByteArray buildFollowUpCalendar(const std::vector<CalendarFollowUp>& followUps, const QDateTime& stamp);

// The name of the file the calendar is kept in when it is kept up to date in a folder.
QString calendarFileName();

// Writes the file whole or not at all (a calendar program reading it meanwhile sees the
// previous version). Returns the reason it could not, or the empty text.
QString writeCalendarFile(const QString& path, const QByteArray& calendar);

// The follow-ups of the clients that meet the filter, read and written to the file.
// Throws DbError when they cannot be read; `failure` tells why the file was not written.
struct CalendarExport {
    qint64 events = 0;
    QString failure;
};
CalendarExport exportFollowUps(const data::SearchFilter& filter, const QString& path, const QDateTime& stamp);

} // namespace core
