// Composes interaction-log blocks from arbitrary typed texts and stacks them on an arbitrary
// log, checking that a new block only ever goes on top and the old log stays intact below.
#include "FuzzSupport.h"
#include "core/InteractionLog.h"

namespace {

QString takeBlock(FuzzedDataProvider& input)
{
    const core::LogStamp stamp{fuzz::takeText(input, 32), fuzz::takeText(input, 16), fuzz::takeText(input, 16)};
    const QString status = fuzz::takeText(input, 32);
    const QString date = fuzz::takeText(input, 16);
    const QString time = fuzz::takeText(input, 16);
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return core::clientAddedBlock(stamp, date, time, fuzz::takeText(input));
    case 1:
        return core::commentBlock(stamp, status, date, time, fuzz::takeText(input));
    case 2:
        return core::eventBlock(stamp, status, date, time);
    default:
        return core::followUpChangeBlock(stamp, status, date);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    QString log = fuzz::takeRawText(input, 400);
    while (input.remaining_bytes() > 0) {
        const QString block = takeBlock(input);
        FUZZ_CHECK(!block.isEmpty());
        const QString before = log;
        log = core::prependBlock(block, log);
        FUZZ_CHECK(log.startsWith(block + core::kCrLf + core::kCrLf));
        FUZZ_CHECK(log.endsWith(before));
        FUZZ_CHECK(log.size() == block.size() + 2 * core::kCrLf.size() + before.size());
    }
    FUZZ_CHECK(core::prependBlock(QString(), log) == log);
    return 0;
}
