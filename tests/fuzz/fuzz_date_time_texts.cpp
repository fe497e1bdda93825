// Reads arbitrary texts as the dates and times the screens show, and checks that whatever
// is accepted is shown again as a text that reads back to the same value.
#include "FuzzSupport.h"
#include "core/Formats.h"

namespace {

void checkDate(const std::optional<QDate>& date, QString (*format)(const QDate&),
               std::optional<QDate> (*parse)(const QString&))
{
    if (!date)
        return;
    FUZZ_CHECK(date->isValid());
    FUZZ_CHECK(parse(format(*date)) == date);
}

void checkTime(const QString& text)
{
    const std::optional<QTime> time = core::parseShortTime(text);
    if (!time)
        return;
    FUZZ_CHECK(time->isValid());
    FUZZ_CHECK(time->second() == 0 && time->msec() == 0);
    FUZZ_CHECK(core::parseShortTime(core::formatShortTime(*time)) == time);
    FUZZ_CHECK(core::parseShortTime(core::formatPaddedTime(*time)) == time);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    while (input.remaining_bytes() > 0) {
        const QString text = fuzz::takeText(input, 40);
        checkDate(core::parseDayFirst(text), core::formatDayFirst, core::parseDayFirst);
        checkDate(core::parseDayMonthName(text), core::formatDayMonthName, core::parseDayMonthName);
        checkTime(text);
    }
    return 0;
}
