/*
 * Orders the rows of one grid column by their cell bytes, in three groups: dates or times (only
 * when the CellOrder asks for them), plain numbers, and other text. Each group sorts on a 64-bit
 * key with the row index breaking ties, so equal keys keep their row order; a text's key is a rank
 * computed once per distinct text. Ascending order gives numbers, then texts, then dates or times;
 * descending reverses the groups and the keys within each. sortRows also flags each row tied with
 * the one before it, which otherWayRound uses to reverse an order while keeping ties together.
 */
#include "core/SortKeys.h"

#include "core/Formats.h"
#include "core/TextOrder.h"

#include <QCollatorSortKey>
#include <QDate>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace core {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    // Returns a view into the same bytes; nothing is copied.
    return text.sliced(from, to - from);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

qsizetype skipDigits(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

int twoDigits(const char* in)
{
    return (in[0] - '0') * 10 + (in[1] - '0');
}

bool digitsAt(QByteArrayView text, qsizetype from, qsizetype count)
{
    // Callers make sure that from + count lies inside text, as cellDay does by requiring exactly
    // ten bytes.
    for (qsizetype i = from; i < from + count; ++i) {
        if (!isDigit(text[i]))
            return false;
    }
    return true;
}

std::optional<qint64> dayNumber(int year, int month, int day)
{
    // Impossible dates such as 31/02/2024 give nothing, so the cell is tried as a number or text;
    // valid ones become Julian day numbers, which order like the dates.
    if (!QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day).toJulianDay();
}

// Orders doubles as unsigned integers: negative numbers below positive ones.
quint64 orderedBits(double value)
{
    if (value == 0)
        value = 0; // -0 and 0 are the same number
    const auto bits = std::bit_cast<quint64>(value);
    // A negative double has its sign bit set: inverting all its bits puts it below every positive
    // one and reverses its order, so -2 ends up below -1; a positive one only gains the sign bit.
    return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
}

quint64 orderedBits(qint64 value)
{
    // Flipping the sign bit maps the lowest qint64 to 0, -1 to just below 2^63 and 0 to 2^63,
    // keeping the order.
    return static_cast<quint64>(value) ^ (quint64(1) << 63);
}

struct Keyed {
    quint64 value;
    quint32 row;
};

void sortKeyed(std::vector<Keyed>& keyed, bool descending)
{
    std::sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        if (a.value != b.value)
            return descending ? a.value > b.value : a.value < b.value;
        // Equal values fall back to ascending row in both directions, so the result equals a
        // stable sort.
        return a.row < b.row;
    });
}

// Texts compare through a rank among the column's distinct texts: each distinct text
// meets the collator once, and the rows sort as plain integers.
class TextRanks {
public:
    explicit TextRanks(int rows) { m_index.reserve(static_cast<std::size_t>(std::min(rows, 1 << 16))); }

    quint32 add(QByteArrayView text)
    {
        // A null view shares the empty text's key. The key points into the caller's bytes, so the
        // cells that cellAt returns must stay valid until ranks() has run.
        const std::string_view key(text.data() ? text.data() : "", static_cast<std::size_t>(text.size()));
        const auto [at, added] = m_index.try_emplace(key, static_cast<quint32>(m_texts.size()));
        if (added)
            m_texts.push_back(key);
        return at->second;
    }

    // Rank of each distinct text, by collation and, between texts it deems equal, by
    // character code.
    std::vector<quint32> ranks() const
    {
        const QCollator collator = readingCollator();
        std::vector<QString> texts;
        std::vector<QCollatorSortKey> keys;
        texts.reserve(m_texts.size());
        keys.reserve(m_texts.size());
        for (std::string_view text : m_texts) {
            texts.push_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            keys.push_back(collator.sortKey(texts.back()));
        }
        std::vector<quint32> byOrder(m_texts.size());
        for (quint32 i = 0; i < byOrder.size(); ++i)
            byOrder[i] = i;
        // Ties under the collator fall back to UTF-16 code order, so distinct texts always get
        // distinct ranks.
        std::sort(byOrder.begin(), byOrder.end(), [&](quint32 a, quint32 b) {
            const int byCollation = keys[a].compare(keys[b]);
            if (byCollation != 0)
                return byCollation < 0;
            return texts[a] < texts[b];
        });
        std::vector<quint32> rank(m_texts.size());
        // Inverts the permutation: sorted indices [2, 0, 1] give text 2 rank 0, text 0 rank 1 and
        // text 1 rank 2.
        for (quint32 i = 0; i < byOrder.size(); ++i)
            rank[byOrder[i]] = i;
        return rank;
    }

private:
    std::unordered_map<std::string_view, quint32> m_index;
    std::vector<std::string_view> m_texts;
};

std::optional<qint64> whenOf(CellOrder order, QByteArrayView cell)
{
    // Orders other than Date and Time never give a date or time, so their cells are numbers or
    // text.
    if (order == CellOrder::Date)
        return cellDay(cell);
    if (order == CellOrder::Time) {
        if (const auto time = cellTime(cell))
            return *time;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> plainNumber(QByteArrayView text)
{
    text = trimmed(text);
    qsizetype at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    // from_chars does not take a leading plus, so parsing starts after it; a minus it does take
    // stays in.
    const qsizetype numberStart = !text.isEmpty() && text[0] == '+' ? 1 : 0;
    const qsizetype wholeEnd = skipDigits(text, at);
    bool anyDigit = wholeEnd > at;
    at = wholeEnd;
    if (at < text.size() && text[at] == '.') {
        const qsizetype fractionEnd = skipDigits(text, at + 1);
        anyDigit = anyDigit || fractionEnd > at + 1;
        at = fractionEnd;
    }
    // A digit is required before or after the point: "-" and "." alone are refused, while "1." and
    // ".5" pass.
    if (!anyDigit)
        return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        qsizetype exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const qsizetype exponentEnd = skipDigits(text, exponent);
        if (exponentEnd == exponent)
            return std::nullopt;
        at = exponentEnd;
    }
    // Any byte left over makes the cell text; " +12.5e3 " trims to "+12.5e3", passes, and is
    // parsed from "12.5e3" to 12500.
    if (at != text.size())
        return std::nullopt;
    double value = 0;
    const char* first = text.data() + numberStart;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // Out-of-range values such as 1e999 are refused, so such a cell falls into the text group.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> cellDay(QByteArrayView text)
{
    text = trimmed(text);
    if (text.size() != 10)
        return std::nullopt;
    const char* in = text.data();
    // Day first: "05/03/2024" is 5 March 2024, with the year read as two pairs, 20 * 100 + 24.
    if (in[2] == '/' && in[5] == '/' && digitsAt(text, 0, 2) && digitsAt(text, 3, 2) && digitsAt(text, 6, 4))
        return dayNumber(twoDigits(in + 6) * 100 + twoDigits(in + 8), twoDigits(in + 3), twoDigits(in));
    if (in[4] == '-' && in[7] == '-' && digitsAt(text, 0, 4) && digitsAt(text, 5, 2) && digitsAt(text, 8, 2))
        return dayNumber(twoDigits(in) * 100 + twoDigits(in + 2), twoDigits(in + 5), twoDigits(in + 8));
    return std::nullopt;
}

std::optional<int> cellTime(QByteArrayView text)
{
    text = trimmed(text);
    // The grid's own form, "h:mm AM" or "hh:mm PM", read byte by byte.
    const qsizetype colon = text.indexOf(':');
    if ((colon == 1 || colon == 2) && text.size() == colon + 6 && digitsAt(text, 0, colon) &&
        digitsAt(text, colon + 1, 2) && text[colon + 3] == ' ') {
        // OR-ing with 0x20 lowercases ASCII letters, so AM, am and Am all match.
        const char a = static_cast<char>(text[colon + 4] | 0x20);
        const char m = static_cast<char>(text[colon + 5] | 0x20);
        const int hour = colon == 1 ? text[0] - '0' : twoDigits(text.data());
        const int minute = twoDigits(text.data() + colon + 1);
        // 12 AM maps to hour 0 and 12 PM to hour 12; "7:05 PM" gives (19 * 60 + 5) * 60000 =
        // 68,700,000 milliseconds.
        if ((a == 'a' || a == 'p') && m == 'm' && hour >= 1 && hour <= 12 && minute < 60)
            return ((hour % 12 + (a == 'p' ? 12 : 0)) * 60 + minute) * 60000;
    }
    if (text.isEmpty())
        return std::nullopt;
    // Anything else through the general reader, which knows every form it accepts.
    const auto time = parseShortTime(QString::fromUtf8(text));
    return time ? std::optional<int>(time->msecsSinceStartOfDay()) : std::nullopt;
}

std::vector<int> sortedRowOrder(int rows, CellOrder order, bool descending,
                                const std::function<QByteArrayView(int row)>& cellAt)
{
    return sortRows(rows, order, descending, cellAt).rows;
}

// Takes the tie flags of a sorted order and returns positions within that order, not row numbers:
// groups of tied rows come in reverse, each keeping its inner order. Flags [F, T, F, F, T] give
// positions [3, 4, 2, 0, 1] and the same flags.
SortedRows otherWayRound(const std::vector<bool>& tiedWithPrevious)
{
    SortedRows result;
    result.rows.reserve(tiedWithPrevious.size());
    result.tiedWithPrevious.reserve(tiedWithPrevious.size());
    auto end = static_cast<int>(tiedWithPrevious.size());
    while (end > 0) {
        int start = end - 1;
        while (start > 0 && tiedWithPrevious[static_cast<std::size_t>(start)])
            --start;
        for (int row = start; row < end; ++row) {
            result.rows.push_back(row);
            result.tiedWithPrevious.push_back(row != start);
        }
        end = start;
    }
    return result;
}

SortedRows sortRows(int rows, CellOrder order, bool descending, const std::function<QByteArrayView(int row)>& cellAt)
{
    std::vector<Keyed> numbers;
    std::vector<Keyed> whens;
    std::vector<quint64> texts; // text index in the high half, row in the low half
    TextRanks ranks(rows);
    // Rows already sorted by the column (a sort the other way round) hold runs of one
    // text: a run costs one look-up.
    QByteArrayView lastText;
    quint64 lastTextIndex = 0;
    bool afterText = false;
    for (int row = 0; row < rows; ++row) {
        const QByteArrayView cell = cellAt(row);
        const auto r = static_cast<quint32>(row);
        // Equal bytes classify the same way, so a cell repeating the text just before it skips the
        // date, number and rank look-ups.
        if (afterText && cell == lastText) {
            texts.push_back(lastTextIndex | r);
            continue;
        }
        afterText = false;
        if (const auto when = whenOf(order, cell))
            whens.push_back({orderedBits(*when), r});
        else if (const auto number = plainNumber(cell))
            numbers.push_back({orderedBits(*number), r});
        else {
            lastText = cell;
            lastTextIndex = quint64(ranks.add(cell)) << 32;
            afterText = true;
            texts.push_back(lastTextIndex | r);
        }
    }
    const std::vector<quint32> rankOf = ranks.ranks();
    const quint32 lastRank = rankOf.empty() ? 0 : static_cast<quint32>(rankOf.size() - 1);
    for (quint64& text : texts) {
        const quint32 rank = rankOf[text >> 32];
        // Descending flips each rank, and a plain sort of the packed values then orders by rank
        // and, within a rank, by ascending row.
        text = quint64(descending ? lastRank - rank : rank) << 32 | (text & 0xFFFFFFFFu);
    }
    std::sort(texts.begin(), texts.end());
    sortKeyed(numbers, descending);
    sortKeyed(whens, descending);

    SortedRows result;
    result.rows.reserve(static_cast<std::size_t>(rows));
    result.tiedWithPrevious.reserve(static_cast<std::size_t>(rows));
    const auto addKeyed = [&result](const std::vector<Keyed>& keyed) {
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            result.rows.push_back(static_cast<int>(keyed[i].row));
            // Numbers tie on equal value, so "1" and "1.0" tie; the first row of each group is
            // never flagged, so groups never merge.
            result.tiedWithPrevious.push_back(i > 0 && keyed[i].value == keyed[i - 1].value);
        }
    };
    const auto addTexts = [&result, &texts] {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            result.rows.push_back(static_cast<int>(texts[i] & 0xFFFFFFFFu));
            // Distinct texts have distinct ranks, so text rows tie only with identical bytes.
            result.tiedWithPrevious.push_back(i > 0 && texts[i] >> 32 == texts[i - 1] >> 32);
        }
    };
    if (descending) {
        addKeyed(whens);
        addTexts();
        addKeyed(numbers);
    } else {
        addKeyed(numbers);
        addTexts();
        addKeyed(whens);
    }
    return result;
}

bool cellLess(CellOrder order, const QString& left, const QString& right)
{
    // A stable sort of (right, left) moves left to the front only when it is smaller.
    const QByteArray cells[2] = {right.toUtf8(), left.toUtf8()};
    // Equal cells give false both ways; across groups, a number is less than any text, and any
    // text is less than any date or time.
    return sortedRowOrder(2, order, false, [&cells](int row) { return QByteArrayView(cells[row]); }).front() == 1;
}

} // namespace core
