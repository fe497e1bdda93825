/*
 * Maps each relative range to its stored token and its caption through one table, and turns a
 * range into its first and last day as seen on a given date. Look-ups by range or by token scan
 * that table; resolving builds weeks from Monday to Sunday and months from the first to the last
 * calendar day. The only state is the list of ranges, built from the table on first use.
 */
#include "core/RelativeDates.h"

namespace core {
namespace {

struct RangeName {
    RelativeRange range;
    const char* token;
    const char* caption;
};

// Tokens are stored in the database with saved searches: renaming one would make
// older saved searches lose their dates.
constexpr RangeName kNames[] = {
    {RelativeRange::Today, "today", "Today"},
    {RelativeRange::Tomorrow, "tomorrow", "Tomorrow"},
    {RelativeRange::Yesterday, "yesterday", "Yesterday"},
    {RelativeRange::ThisWeek, "this-week", "This week"},
    {RelativeRange::NextWeek, "next-week", "Next week"},
    {RelativeRange::LastWeek, "last-week", "Last week"},
    {RelativeRange::Next7Days, "next-7-days", "Next 7 days"},
    {RelativeRange::Last7Days, "last-7-days", "Last 7 days"},
    {RelativeRange::Next30Days, "next-30-days", "Next 30 days"},
    {RelativeRange::Last30Days, "last-30-days", "Last 30 days"},
    {RelativeRange::ThisMonth, "this-month", "This month"},
    {RelativeRange::NextMonth, "next-month", "Next month"},
    {RelativeRange::LastMonth, "last-month", "Last month"},
};

// Linear scan of the table; a range with no entry gets the first entry, Today.
const RangeName& nameOf(RelativeRange range)
{
    for (const RangeName& name : kNames) {
        if (name.range == range)
            return name;
    }
    return kNames[0];
}

QDate mondayOf(const QDate& day)
{
    // Qt numbers the days from Monday 1 to Sunday 7, so a Sunday moves back six days and a Monday
    // stays put.
    return day.addDays(1 - day.dayOfWeek());
}

std::pair<QDate, QDate> monthOf(const QDate& day)
{
    const QDate first(day.year(), day.month(), 1);
    // One month after the first, less a day, is the month's last day: a day in February 2024 gives
    // 1 to 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

std::pair<QDate, QDate> weekOf(const QDate& day)
{
    const QDate monday = mondayOf(day);
    return {monday, monday.addDays(6)};
}

} // namespace

const QList<RelativeRange>& relativeRanges()
{
    // Built once, on the first call, from the table, so the order offered follows the table's
    // rows.
    static const QList<RelativeRange> all = [] {
        QList<RelativeRange> ranges;
        for (const RangeName& name : kNames)
            ranges << name.range;
        return ranges;
    }();
    return all;
}

QString relativeToken(RelativeRange range)
{
    return QString::fromLatin1(nameOf(range).token);
}

std::optional<RelativeRange> relativeRangeNamed(const QString& token)
{
    for (const RangeName& name : kNames) {
        // Exact, case-sensitive comparison with the stored token.
        if (token == QLatin1String(name.token))
            return name.range;
    }
    return std::nullopt;
}

QString relativeCaption(RelativeRange range)
{
    return QString::fromLatin1(nameOf(range).caption);
}

std::pair<QDate, QDate> resolveRange(RelativeRange range, const QDate& today)
{
    switch (range) {
    case RelativeRange::Today:
        return {today, today};
    case RelativeRange::Tomorrow:
        return {today.addDays(1), today.addDays(1)};
    case RelativeRange::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case RelativeRange::ThisWeek:
        return weekOf(today);
    case RelativeRange::NextWeek:
        return weekOf(today.addDays(7));
    case RelativeRange::LastWeek:
        return weekOf(today.addDays(-7));
    // Both ends are included, so seven days end six days after today.
    case RelativeRange::Next7Days:
        return {today, today.addDays(6)};
    case RelativeRange::Last7Days:
        return {today.addDays(-6), today};
    case RelativeRange::Next30Days:
        return {today, today.addDays(29)};
    case RelativeRange::Last30Days:
        return {today.addDays(-29), today};
    case RelativeRange::ThisMonth:
        return monthOf(today);
    case RelativeRange::NextMonth:
        // Starting from the first of the month keeps the shifted day inside the target month,
        // whatever today's day is.
        return monthOf(QDate(today.year(), today.month(), 1).addMonths(1));
    case RelativeRange::LastMonth:
        return monthOf(QDate(today.year(), today.month(), 1).addMonths(-1));
    }
    // Reached only by a value outside the listed ranges.
    return {today, today};
}

} // namespace core
