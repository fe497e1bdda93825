#pragma once

#include <QDate>
#include <QTime>
#include <QVariant>
#include <optional>

namespace data {

// Dates and times are stored as ISO text (yyyy-MM-dd, HH:mm:ss) whichever driver
// writes them; reading accepts that text and the driver's own date types.

QVariant sqlText(const QString& text);           // a text value, never null
QVariant nullText();                             // a typed null
QVariant sqlDate(const std::optional<QDate>& d); // null when no date
QVariant sqlTime(const std::optional<QTime>& t); // null when no time

std::optional<QDate> toDate(const QVariant& value);
std::optional<QTime> toTime(const QVariant& value);

} // namespace data
