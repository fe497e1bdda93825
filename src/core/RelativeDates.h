#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace core {

// A date range named by its meaning ("next 7 days") rather than by its dates, so that
// a saved search means the same thing on every day it is run. Weeks begin on Monday.
enum class RelativeRange {
    Today,
    Tomorrow,
    Yesterday,
    ThisWeek,
    NextWeek,
    LastWeek,
    Next7Days,
    Last7Days,
    Next30Days,
    Last30Days,
    ThisMonth,
    NextMonth,
    LastMonth,
};

// Every range, in the order the search screen offers them.
const QList<RelativeRange>& relativeRanges();

// The stored name ("next-7-days"), which never changes once released.
QString relativeToken(RelativeRange range);
// The range of a stored name; nothing for a name this program does not know.
std::optional<RelativeRange> relativeRangeNamed(const QString& token);
// What the user reads ("Next 7 days").
QString relativeCaption(RelativeRange range);

// The first and last day of the range as seen on `today`, both included.
std::pair<QDate, QDate> resolveRange(RelativeRange range, const QDate& today);

} // namespace core
