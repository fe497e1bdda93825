/*
 * Merges two interaction logs into one, newest first. splitBlocks cuts each log into blocks
 * wherever an empty line is followed by a known heading, and reads each block's DATE/TIME stamp.
 * It gives unstamped blocks the time of the block below them. comesFirst orders two times, and
 * interleaveLogs merges the two block lists. append rejoins the blocks with one empty line between
 * them.
 */
#include "core/LogMerge.h"

#include "core/InteractionLog.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <vector>

namespace core {
namespace {

// A block boundary is an empty line, i.e. two CR LF pairs, followed by one of the headings.
const QString kBlockGap = kCrLf + kCrLf;

// The first line of every stamped block.
constexpr const char* kHeadings[] = {
    "CLIENT ADDED BY :", "COMMENTS ADDED BY :", "EVENT CHANGED BY :", "CLIENTS MERGED BY :"};

struct Block {
    QString text; // as stored, with the gap that followed it, if any
    QDateTime stamped;
};

bool startsBlock(const QString& log, qsizetype at)
{
    for (const char* heading : kHeadings) {
        // Matching is exact and case-sensitive, starting right after the gap.
        if (QStringView(log).mid(at).startsWith(QLatin1String(heading)))
            return true;
    }
    return false;
}

QDateTime readStamp(const QString& block)
{
    // "DATE :  09 Mar 2007    TIME :  3:07:45 PM"; the added block has fewer spaces.
    static const QRegularExpression stamp(
        QStringLiteral(R"(^DATE :\s*(\d{1,2} [A-Za-z]{3} \d{4})\s+TIME :\s*(\d{1,2}:\d{2}(?::\d{2})?\s*[AP]M))"),
        QRegularExpression::MultilineOption);
    // MultilineOption lets ^ match at the start of the DATE line, which is the block's second
    // line.
    const QRegularExpressionMatch match = stamp.match(block);
    if (!match.hasMatch())
        return {};
    const QLocale c = QLocale::c();
    const QDate date = c.toDate(match.captured(1), QStringLiteral("d MMM yyyy"));
    const QString timeText = match.captured(2).simplified();
    // The form with seconds is tried first, then the short form: "3:07:45 PM" parses with the
    // first format, "3:07 PM" only with the second. simplified() has already collapsed any run of
    // spaces before AM or PM.
    QTime time = c.toTime(timeText, QStringLiteral("h:mm:ss AP"));
    if (!time.isValid())
        time = c.toTime(timeText, QStringLiteral("h:mm AP"));
    // An unreadable date or time gives an invalid QDateTime, which comesFirst treats as the
    // oldest.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

std::vector<Block> splitBlocks(const QString& log)
{
    // Offset 0 always starts a block, so text at the top of a log without a heading becomes a
    // block of its own and is sorted with the block below it.
    std::vector<qsizetype> starts{0};
    // Searching again from gap + 1 finds overlapping gaps: in three CR LF pairs in a row, the gaps
    // at offsets 0 and 2 are both tried.
    for (qsizetype gap = log.indexOf(kBlockGap); gap >= 0; gap = log.indexOf(kBlockGap, gap + 1)) {
        const qsizetype next = gap + kBlockGap.size();
        // A gap at the very end of the log starts nothing, so it stays in the text of the last
        // block.
        if (next < log.size() && startsBlock(log, next))
            starts.push_back(next);
    }
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : log.size();
        const QString text = log.mid(starts[i], end - starts[i]);
        if (!text.isEmpty())
            blocks.push_back({text, readStamp(text)});
    }
    // An unstamped block sorts as the block below it in its own log does.
    QDateTime below;
    // Walking from the bottom up carries the nearest stamp below each block upwards. Unstamped
    // blocks with no stamp below them keep an invalid time.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        if (block->stamped.isValid())
            below = block->stamped;
        else
            block->stamped = below;
    }
    return blocks;
}

void append(QString& log, const QString& block)
{
    // Adds only what is needed for one empty line: nothing after a gap, one CR LF after a line
    // end, a full gap otherwise.
    if (!log.isEmpty() && !log.endsWith(kBlockGap))
        log += log.endsWith(kCrLf) ? kCrLf : kBlockGap;
    log += block;
}

// Whether a has to come before b: newer first; an unreadable time is the oldest.
bool comesFirst(const QDateTime& a, const QDateTime& b)
{
    // When b is invalid, a goes first even if a is invalid too. So at equal or unreadable times
    // the first log's block keeps the lead.
    if (!b.isValid())
        return true;
    return a.isValid() && a >= b;
}

} // namespace

QString interleaveLogs(const QString& first, const QString& second)
{
    const std::vector<Block> a = splitBlocks(first);
    const std::vector<Block> b = splitBlocks(second);
    QString log;
    log.reserve(first.size() + second.size() + kBlockGap.size());
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        // Only the heads of the two lists are compared, as in a merge step, so each log keeps its
        // own order.
        if (j == b.size() || (i < a.size() && comesFirst(a[i].stamped, b[j].stamped)))
            append(log, a[i++].text);
        else
            append(log, b[j++].text);
    }
    return log;
}

} // namespace core
