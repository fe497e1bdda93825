/*
 * Formats and reads the fixed date and time texts through one shared US-English locale, so month
 * names and AM/PM markers stay the same whatever the desktop's language. Every formatter gives the
 * empty text for an invalid or absent value, and every parser gives nullopt when the text does not
 * read back.
 */
#include "core/Formats.h"

#include <QLocale>

namespace core {
namespace {

const QLocale& english()
{
    // Built once, on first use, and shared by every call.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QString formatDayMonthName(const QDate& date)
{
    return date.isValid() ? english().toString(date, QStringLiteral("dd MMM yyyy")) : QString();
}

QString formatDayFirst(const QDate& date)
{
    return date.isValid() ? english().toString(date, QStringLiteral("dd/MM/yyyy")) : QString();
}

QString formatMonthFirst(const QDate& date)
{
    return date.isValid() ? english().toString(date, QStringLiteral("MM/dd/yyyy")) : QString();
}

QString formatShortTime(const QTime& time)
{
    // AP makes the hour twelve-hour and prints AM or PM: 15:07 gives 3:07 PM.
    return time.isValid() ? english().toString(time, QStringLiteral("h:mm AP")) : QString();
}

QString formatPaddedTime(const QTime& time)
{
    return time.isValid() ? english().toString(time, QStringLiteral("hh:mm AP")) : QString();
}

QString formatTimeOfWriting(const QTime& time)
{
    return time.isValid() ? english().toString(time, QStringLiteral("h:mm:ss AP")) : QString();
}

QString formatDayMonthName(const std::optional<QDate>& date)
{
    return date ? formatDayMonthName(*date) : QString();
}

QString formatDayFirst(const std::optional<QDate>& date)
{
    return date ? formatDayFirst(*date) : QString();
}

QString formatShortTime(const std::optional<QTime>& time)
{
    return time ? formatShortTime(*time) : QString();
}

QString formatPaddedTime(const std::optional<QTime>& time)
{
    return time ? formatPaddedTime(*time) : QString();
}

std::optional<QDate> parseDayMonthName(const QString& text)
{
    const QDate date = english().toDate(text.trimmed(), QStringLiteral("dd MMM yyyy"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QDate> parseDayFirst(const QString& text)
{
    // Digits only, so no locale is needed; "31/02/2007" is an invalid date and gives nullopt.
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QTime> parseShortTime(const QString& text)
{
    // Upper-cased so "3:07 pm" reads like "3:07 PM"; the formats are tried in turn and the first
    // valid time wins.
    const QString trimmed = text.trimmed().toUpper();
    for (const QString& format : {QStringLiteral("h:mm AP"), QStringLiteral("hh:mm AP")}) {
        const QTime time = english().toTime(trimmed, format);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

} // namespace core
