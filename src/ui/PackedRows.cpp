/*
 * Keeps rows of cell text as compact byte runs, each row a cell count followed by every cell's
 * length and UTF-8 bytes, carved one after another out of large blocks that this set owns. Adding
 * a row goes through storeCells, which measures the row exactly and then asks reserveBytes for
 * that room in the current block, or in a new one. Readers walk the lengths from the row's first
 * byte to reach a cell. Edits rewrite a whole row through replaceRow and count the bytes they
 * leave behind in m_unusedBytes. Once those grow large, packAfresh copies the live rows into new
 * blocks. Every row without cells shares kEmptyRow.
 */
#include "ui/PackedRows.h"

#include <cstring>

namespace ui {
namespace {

// A row with no cells.
const char kEmptyRow[1] = {0};

// Blocks double from their starting size up to this cap. A row larger than the cap still gets a
// block of its own size, because reserveBytes takes the larger of the two.
constexpr std::size_t kLargestBlock = 4 * 1024 * 1024;

// Must agree byte for byte with writeUtf8, since storeCells reserves exactly this count. U+00E9
// gives 2 bytes, a valid surrogate pair gives 4 (and both units are consumed), and a lone
// surrogate gives 3.
std::size_t utf8Length(const QString& text)
{
    std::size_t bytes = 0;
    const QChar* c = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(c[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

// Returns the position just past the last byte written. For U+00E9 it writes 0xC0|(0xE9>>6) =
// 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
char* writeUtf8(char* out, const QString& text)
{
    const QChar* c = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t u = c[i].unicode();
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
            continue;
        }
        if (u < 0x800) {
            *out++ = static_cast<char>(0xC0 | (u >> 6));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(c[i + 1].unicode())) {
            // The pair becomes one code point of at least 0x10000, written as four bytes.
            // Advancing i skips the low unit.
            u = QChar::surrogateToUcs4(static_cast<char16_t>(u), c[++i].unicode());
            *out++ = static_cast<char>(0xF0 | (u >> 18));
            *out++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
            continue;
        }
        *out++ = static_cast<char>(0xE0 | (u >> 12));
        *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

// Writes 7 bits per byte, lowest group first, and sets the high bit on every byte but the last.
// For example, 300 is written as 0xAC then 0x02.
char* writeLength(char* out, std::size_t value)
{
    while (value >= 0x80) {
        *out++ = static_cast<char>(0x80 | (value & 0x7F));
        value >>= 7;
    }
    *out++ = static_cast<char>(value);
    return out;
}

// Returns the byte count writeLength will use: 1 below 128, 2 below 16384, so 300 takes 2.
std::size_t lengthSize(std::size_t value)
{
    std::size_t bytes = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++bytes;
    }
    return bytes;
}

// Undoes writeLength: for 0xAC 0x02 it gives 0x2C | (0x02 << 7) = 300, and it returns the position
// after the last length byte.
const char* readLength(const char* in, std::size_t& value)
{
    value = 0;
    int shift = 0;
    unsigned char byte = 0;
    do {
        byte = static_cast<unsigned char>(*in++);
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    return in;
}

// These overloads let storeCells take either QString cells, which are encoded to UTF-8, or byte
// views, which are copied as they are.
std::size_t byteLength(const QString& cell)
{
    return utf8Length(cell);
}

std::size_t byteLength(QByteArrayView cell)
{
    return static_cast<std::size_t>(cell.size());
}

char* writeBytes(char* out, const QString& cell)
{
    return writeUtf8(out, cell);
}

char* writeBytes(char* out, QByteArrayView cell)
{
    // memcpy is skipped for an empty view, whose data pointer need not point anywhere.
    if (!cell.isEmpty())
        std::memcpy(out, cell.data(), static_cast<std::size_t>(cell.size()));
    return out + cell.size();
}

// One row as its cell count, then each cell's length and bytes. Trailing empty
// cells are not stored; reading past the stored ones gives "".
template <typename Cell, typename Reserve> const char* storeCells(const Cell* cells, int count, Reserve reserve)
{
    // Trailing empty cells are dropped, so ["a", "", ""] is stored with count 1. A row with
    // nothing left reserves no bytes and points at the shared kEmptyRow.
    while (count > 0 && cells[count - 1].isEmpty())
        --count;
    if (count == 0)
        return kEmptyRow;
    // The first pass sizes the row exactly, so reserve is called once. For cells "ab" and "é" that
    // is 1 + (1+2) + (1+2) = 7 bytes.
    std::size_t bytes = lengthSize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::size_t length = byteLength(cells[i]);
        bytes += lengthSize(length) + length;
    }
    // reserve may hand back the row's own old bytes (from replaceRow) or fresh room in a block.
    char* start = reserve(bytes);
    char* out = writeLength(start, static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out = writeLength(out, byteLength(cells[i]));
        out = writeBytes(out, cells[i]);
    }
    return start;
}

// The bytes a stored row takes.
std::size_t rowBytes(const char* row)
{
    // Walks past the count and every cell to find where the row ends. Callers use this for the
    // bytes a row frees or needs copied, and they skip kEmptyRow themselves, since it is shared.
    const char* in = row;
    std::size_t count = 0;
    in = readLength(in, count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = 0;
        in = readLength(in, length);
        in += length;
    }
    return static_cast<std::size_t>(in - row);
}

bool startsWithByteOrderMark(const char* bytes, qsizetype length)
{
    return length >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
           static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF;
}

QString decodeUtf8(const char* bytes, qsizetype length)
{
    // QString::fromUtf8 drops a byte order mark at the start; a cell keeps every
    // character it was given, however many marks it starts with.
    qsizetype marks = 0;
    // Each mark takes three bytes, so two leading marks give two U+FEFF characters followed by the
    // decoded rest.
    while (startsWithByteOrderMark(bytes + 3 * marks, length - 3 * marks))
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(bytes, length);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(bytes + 3 * marks, length - 3 * marks);
}

} // namespace

// Resets to a default set: every block is released and the block size returns to its starting
// value.
void PackedRows::clear()
{
    *this = PackedRows();
}

// Hands out bytes in order from the current block. When a request doesn't fit in the room left,
// that room is abandoned and a new block of the larger of the request and m_nextBlockSize begins.
// For example, a first request of 100 bytes opens a 64 KiB block with 65436 bytes free and sets
// the next block size to 128 KiB.
char* PackedRows::reserveBytes(std::size_t bytes)
{
    if (bytes > m_blockFree) {
        const std::size_t size = std::max(bytes, m_nextBlockSize);
        // Not cleared first: every byte is written before it is read.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_blockNext = m_blocks.back().get();
        m_blockFree = size;
        m_blockBytes += size;
        m_nextBlockSize = std::min(m_nextBlockSize * 2, kLargestBlock);
    }
    char* start = m_blockNext;
    m_blockNext += bytes;
    m_blockFree -= bytes;
    return start;
}

const char* PackedRows::store(const QString* cells, int count)
{
    return storeCells(cells, count, [this](std::size_t bytes) { return reserveBytes(bytes); });
}

const char* PackedRows::store(const QByteArrayView* cells, int count)
{
    return storeCells(cells, count, [this](std::size_t bytes) { return reserveBytes(bytes); });
}

void PackedRows::append(const QByteArrayView* cells, int count)
{
    m_rows.push_back(store(cells, count));
}

void PackedRows::append(const QStringList& cells)
{
    m_rows.push_back(store(cells.constData(), static_cast<int>(cells.size())));
}

void PackedRows::append(const QString* cells, int count)
{
    m_rows.push_back(store(cells, count));
}

void PackedRows::append(PackedRows&& rows)
{
    // When this set holds nothing, it takes over the other set whole, including that set's open
    // block and growth size.
    if (m_rows.empty() && m_blocks.empty()) {
        *this = std::move(rows);
        return;
    }
    // The other set's blocks join this one's; new rows keep going into this set's
    // current block.
    for (auto& block : rows.m_blocks)
        m_blocks.push_back(std::move(block));
    m_blockBytes += rows.m_blockBytes;
    // The other set's unfilled tail counts as unused here, because new rows keep going into this
    // set's own block.
    m_unusedBytes += rows.m_unusedBytes + rows.m_blockFree;
    m_rows.insert(m_rows.end(), rows.m_rows.begin(), rows.m_rows.end());
    // Leaves the other set empty, with no rows and no blocks.
    rows.clear();
}

PackedRows PackedRows::takeRowsKeepingOpenBlock()
{
    PackedRows taken;
    taken.m_rows = std::move(m_rows);
    m_rows = {};
    std::unique_ptr<char[]> open;
    // The last block is still open only while it has room left.
    if (m_blockFree > 0 && !m_blocks.empty()) {
        open = std::move(m_blocks.back());
        m_blocks.pop_back();
    }
    const bool keepsOpenBlock = open != nullptr;
    std::size_t openBytes = 0;
    for (auto& block : m_blocks)
        taken.m_blocks.push_back(std::move(block));
    m_blocks.clear();
    if (open) {
        // The used part plus the room left is the open block's full size, so this set's byte count
        // afterwards covers just that block.
        openBytes = static_cast<std::size_t>(m_blockNext - open.get()) + m_blockFree;
        m_blocks.push_back(std::move(open));
    }
    taken.m_blockBytes = m_blockBytes - openBytes;
    m_blockBytes = openBytes;
    taken.m_nextBlockSize = m_nextBlockSize;
    // With no open block kept, the next reservation starts a new block.
    if (!keepsOpenBlock) {
        m_blockNext = nullptr;
        m_blockFree = 0;
    }
    return taken;
}

void PackedRows::resize(int rows)
{
    // A negative count is treated as 0, and added rows point at the shared kEmptyRow.
    m_rows.resize(static_cast<std::size_t>(std::max(rows, 0)), kEmptyRow);
}

void PackedRows::erase(int row)
{
    const char* gone = m_rows[static_cast<std::size_t>(row)];
    // The erased row's bytes stay in their block and count toward the repacking threshold.
    // kEmptyRow is shared and frees nothing.
    if (gone != kEmptyRow)
        m_unusedBytes += rowBytes(gone);
    m_rows.erase(m_rows.begin() + row);
}

QString PackedRows::cell(int row, int column) const
{
    const char* in = m_rows[static_cast<std::size_t>(row)];
    std::size_t count = 0;
    in = readLength(in, count);
    // Columns past the stored count, including dropped trailing empty cells, read as an empty
    // string.
    if (column < 0 || static_cast<std::size_t>(column) >= count)
        return {};
    // The loop always ends at the wanted column, since it is below count. Earlier cells are
    // skipped by their lengths, so reaching a cell costs time in proportion to its column.
    for (int i = 0;; ++i) {
        std::size_t length = 0;
        in = readLength(in, length);
        if (i == column)
            return decodeUtf8(in, static_cast<qsizetype>(length));
        in += length;
    }
}

QByteArrayView PackedRows::cellBytes(int row, int column) const
{
    const char* in = m_rows[static_cast<std::size_t>(row)];
    std::size_t count = 0;
    in = readLength(in, count);
    if (column < 0 || static_cast<std::size_t>(column) >= count)
        return QByteArrayView("", 0);
    for (int i = 0;; ++i) {
        std::size_t length = 0;
        in = readLength(in, length);
        if (i == column)
            return QByteArrayView(in, static_cast<qsizetype>(length));
        in += length;
    }
}

void PackedRows::prefetch(int row) const
{
    if (row < 0 || row >= size())
        return;
    const char* start = m_rows[static_cast<std::size_t>(row)];
    // These are only hints. They touch the row's first byte and the byte 64 further on, which may
    // lie past the row's end.
    __builtin_prefetch(start);
    __builtin_prefetch(start + 64);
}

QStringList PackedRows::cells(int row) const
{
    const char* in = m_rows[static_cast<std::size_t>(row)];
    std::size_t count = 0;
    in = readLength(in, count);
    QStringList result;
    result.reserve(static_cast<qsizetype>(count));
    // Dropped trailing empty cells are not restored, so the list may be shorter than the columns
    // once written.
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = 0;
        in = readLength(in, length);
        result << decodeUtf8(in, static_cast<qsizetype>(length));
        in += length;
    }
    return result;
}

void PackedRows::setCell(int row, int column, const QString& text)
{
    setCells(row, {{column, text}});
}

void PackedRows::setCells(int row, const std::vector<std::pair<int, QString>>& cells)
{
    QStringList all = this->cells(row);
    for (const auto& [column, text] : cells) {
        // Negative columns are ignored. A column past the end grows the row with empty cells:
        // setting column 3 on ["a"] gives ["a", "", "", "x"].
        if (column < 0)
            continue;
        if (all.size() <= column)
            all.resize(column + 1);
        all[column] = text;
    }
    replaceRow(row, all);
}

void PackedRows::replaceRow(int row, const QStringList& cells)
{
    const char*& stored = m_rows[static_cast<std::size_t>(row)];
    // kEmptyRow has no bytes of its own, so counting it as 0 makes any non-empty new row reserve
    // fresh room.
    const std::size_t oldBytes = stored == kEmptyRow ? 0 : rowBytes(stored);
    // Written into the row's own bytes when it fits there: editing a client's row over
    // and over takes no more memory.
    char* own = const_cast<char*>(stored);
    bool fits = false;
    // The callback runs only when the new row has cells. Writing over the old bytes is harmless,
    // because cells is a decoded copy.
    const char* written = storeCells(cells.constData(), static_cast<int>(cells.size()), [&](std::size_t bytes) {
        // If the old row took 20 bytes and the new one takes 12, the new row starts at the same
        // place and 8 bytes become unused. If the new one takes 30, all 20 old bytes become unused
        // and 30 are reserved.
        fits = bytes <= oldBytes;
        if (fits) {
            m_unusedBytes += oldBytes - bytes;
            return own;
        }
        m_unusedBytes += oldBytes;
        return reserveBytes(bytes);
    });
    // A row left with no cells skips the callback, so its old bytes are counted here.
    if (written == kEmptyRow)
        m_unusedBytes += oldBytes;
    stored = written;
    // Repacks only when more than 1 MiB is unused and that is over a quarter of all block bytes.
    // With 8 MiB of blocks, it needs more than 2 MiB unused.
    if (m_unusedBytes > 1024 * 1024 && m_unusedBytes > m_blockBytes / 4)
        packAfresh();
}

// Copies each row's bytes unchanged, in row order, into new blocks, then replaces this set. The
// old blocks are released and the unused count returns to 0, so views from cellBytes no longer
// hold.
void PackedRows::packAfresh()
{
    PackedRows fresh;
    fresh.reserve(size());
    for (const char* row : m_rows) {
        const std::size_t bytes = row == kEmptyRow ? 0 : rowBytes(row);
        if (bytes == 0) {
            fresh.m_rows.push_back(kEmptyRow);
            continue;
        }
        char* copy = fresh.reserveBytes(bytes);
        std::memcpy(copy, row, bytes);
        fresh.m_rows.push_back(copy);
    }
    *this = std::move(fresh);
}

void PackedRows::truncateColumns(int columns)
{
    for (int row = 0; row < size(); ++row) {
        std::size_t count = 0;
        // Reads only the count, so rows already short enough are left without being decoded.
        readLength(m_rows[static_cast<std::size_t>(row)], count);
        if (count <= static_cast<std::size_t>(columns))
            continue;
        QStringList all = cells(row);
        all.resize(columns);
        replaceRow(row, all);
    }
}

void PackedRows::reorder(const std::vector<int>& order)
{
    std::vector<const char*> reordered;
    reordered.reserve(order.size());
    // Rows not named in order are left out of the new list.
    for (int from : order)
        reordered.push_back(m_rows[static_cast<std::size_t>(from)]);
    m_rows = std::move(reordered);
}

void PackedRows::moveRows(std::vector<int>& places)
{
    // Each cycle of the permutation is followed round once: every swap puts one row
    // at its final place.
    for (std::size_t i = 0; i < places.size(); ++i) {
        // For places [2,0,1] and rows A,B,C: the first swap gives C,B,A with places [1,0,2], and
        // the second gives B,C,A with places [0,1,2].
        while (places[i] != static_cast<int>(i)) {
            const auto to = static_cast<std::size_t>(places[i]);
            std::swap(m_rows[i], m_rows[to]);
            std::swap(places[i], places[to]);
        }
    }
}

std::size_t PackedRows::memoryUsed() const
{
    // Uses the list's capacity rather than its size, so squeeze lowers the result. Blocks count
    // whole, including unused room.
    return m_blockBytes + m_rows.capacity() * sizeof(const char*);
}

} // namespace ui
