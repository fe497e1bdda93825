#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace core {

// The date and time texts the screens and the interaction log show. All are in
// English whatever the desktop's language, as the log is shared by the whole team.

QString formatDayMonthName(const QDate& date);  // "05 Mar 2007"
QString formatDayFirst(const QDate& date);      // "05/03/2007"
QString formatMonthFirst(const QDate& date);    // "03/05/2007"
QString formatShortTime(const QTime& time);     // "3:07 PM"
QString formatPaddedTime(const QTime& time);    // "03:07 PM"
QString formatTimeOfWriting(const QTime& time); // "3:07:45 PM"

// The same, giving the empty text for no value.
QString formatDayMonthName(const std::optional<QDate>& date);
QString formatDayFirst(const std::optional<QDate>& date);
QString formatShortTime(const std::optional<QTime>& time);
QString formatPaddedTime(const std::optional<QTime>& time);

// Reading the texts above back; nullopt for the empty text or anything unreadable.
std::optional<QDate> parseDayMonthName(const QString& text);
std::optional<QDate> parseDayFirst(const QString& text);
std::optional<QTime> parseShortTime(const QString& text); // "3:07 PM" or "03:07 PM"

} // namespace core
