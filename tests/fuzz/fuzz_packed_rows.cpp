// Runs an arbitrary series of edits on packed grid rows and on a plain list of rows side
// by side; every cell must read back as the plain list holds it.
#include "FuzzSupport.h"
#include "ui/PackedRows.h"

#include <QByteArray>
#include <QStringDecoder>
#include <numeric>
#include <vector>

namespace {

using Rows = std::vector<QStringList>;

// How a cell reads back: text that is not valid UTF-16 (an unpaired surrogate) cannot
// survive the trip through UTF-8 unchanged, so only its place among the cells counts.
bool sameCell(const QString& stored, const QString& expected)
{
    if (QStringView(expected).isValidUtf16())
        return stored == expected;
    return QStringView(stored).isValidUtf16();
}

QStringList takeCells(FuzzedDataProvider& input)
{
    QStringList cells;
    const int count = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i)
        cells << (input.ConsumeBool() ? fuzz::takeRawText(input, 300) : fuzz::takeText(input, 300));
    return cells;
}

// Cells already in UTF-8, stored as they come.
void appendBytes(FuzzedDataProvider& input, ui::PackedRows& packed, Rows& plain)
{
    std::vector<QByteArray> bytes;
    const int count = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i)
        bytes.push_back(QByteArray::fromStdString(input.ConsumeRandomLengthString(300)));
    std::vector<QByteArrayView> views(bytes.begin(), bytes.end());
    packed.append(views.data(), count);
    QStringList cells;
    for (const QByteArray& cell : bytes) {
        // A cell keeps leading byte order marks, which QString::fromUtf8 would drop.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
        cells << QString(decoder(cell));
    }
    plain.push_back(cells);
}

void edit(FuzzedDataProvider& input, ui::PackedRows& packed, Rows& plain)
{
    const int rows = static_cast<int>(plain.size());
    switch (input.ConsumeIntegralInRange(0, 6)) {
    case 0: {
        const QStringList cells = takeCells(input);
        packed.append(cells);
        plain.push_back(cells);
        break;
    }
    case 1:
        appendBytes(input, packed, plain);
        break;
    case 2: {
        const int size = input.ConsumeIntegralInRange(0, rows + 3);
        packed.resize(size);
        plain.resize(static_cast<std::size_t>(size));
        break;
    }
    case 3:
        if (rows > 0) {
            const int row = input.ConsumeIntegralInRange(0, rows - 1);
            packed.erase(row);
            plain.erase(plain.begin() + row);
        }
        break;
    case 4:
        if (rows > 0) {
            const int row = input.ConsumeIntegralInRange(0, rows - 1);
            const int column = input.ConsumeIntegralInRange(0, 8);
            const QString text = input.ConsumeBool() ? fuzz::takeRawText(input) : fuzz::takeText(input);
            packed.setCell(row, column, text);
            QStringList& cells = plain[static_cast<std::size_t>(row)];
            if (cells.size() <= column)
                cells.resize(column + 1);
            cells[column] = text;
        }
        break;
    case 5: {
        const int columns = input.ConsumeIntegralInRange(0, 8);
        packed.truncateColumns(columns);
        for (QStringList& cells : plain)
            if (cells.size() > columns)
                cells.resize(columns);
        break;
    }
    default: {
        // Any order of the rows, drops included; a row never appears twice, since an
        // edit in place of one copy would show in the other.
        std::vector<int> order(static_cast<std::size_t>(rows));
        std::iota(order.begin(), order.end(), 0);
        for (int i = rows - 1; i > 0; --i)
            std::swap(order[static_cast<std::size_t>(i)],
                      order[static_cast<std::size_t>(input.ConsumeIntegralInRange(0, i))]);
        order.resize(static_cast<std::size_t>(input.ConsumeIntegralInRange(0, rows)));
        packed.reorder(order);
        Rows reordered;
        for (int from : order)
            reordered.push_back(plain[static_cast<std::size_t>(from)]);
        plain = std::move(reordered);
        break;
    }
    }
}

void checkSame(const ui::PackedRows& packed, const Rows& plain)
{
    FUZZ_CHECK(packed.size() == static_cast<int>(plain.size()));
    for (int row = 0; row < packed.size(); ++row) {
        QStringList expected = plain[static_cast<std::size_t>(row)];
        for (int column = 0; column <= expected.size(); ++column)
            FUZZ_CHECK(sameCell(packed.cell(row, column), expected.value(column)));
        // Trailing empty cells are not kept.
        while (!expected.isEmpty() && expected.constLast().isEmpty())
            expected.removeLast();
        const QStringList stored = packed.cells(row);
        FUZZ_CHECK(stored.size() == expected.size());
        for (int column = 0; column < stored.size(); ++column)
            FUZZ_CHECK(sameCell(stored[column], expected[column]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    ui::PackedRows packed;
    Rows plain;
    while (input.remaining_bytes() > 0)
        edit(input, packed, plain);
    checkSame(packed, plain);
    return 0;
}
