// Sorts arbitrary cell texts the way a grid's header click does and checks that the
// comparison is a proper ordering (a sort with anything less gives an arbitrary order)
// and that the sorted grid agrees with it.
#include "FuzzSupport.h"
#include "core/SortKeys.h"
#include "ui/Grid.h"

#include <QApplication>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Kind = ui::Grid::SortKind;

// Texts that read as dates, times and numbers are what the comparison treats apart.
QString takeCell(FuzzedDataProvider& input)
{
    static const QStringList shapes{QStringLiteral("05/03/2007"), QStringLiteral("3:07 PM"), QStringLiteral("12"),
                                    QStringLiteral("-0.5"),       QStringLiteral("nan"),     QStringLiteral("")};
    if (input.ConsumeBool())
        return shapes.value(input.ConsumeIntegralInRange<int>(0, static_cast<int>(shapes.size()) - 1));
    return fuzz::takeText(input, 24);
}

void checkOrdering(Kind kind, const QStringList& cells)
{
    // Each pair is compared once; the properties are then read off the table.
    const auto n = static_cast<std::size_t>(cells.size());
    std::vector<char> table(n * n);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b)
            table[a * n + b] = core::cellLess(kind, cells[static_cast<qsizetype>(a)], cells[static_cast<qsizetype>(b)]);
    const auto less = [&](std::size_t a, std::size_t b) {
        return table[a * n + b] != 0;
    };
    // Cells that neither comes before the other must be interchangeable.
    const auto same = [&](std::size_t a, std::size_t b) {
        return !less(a, b) && !less(b, a);
    };
    for (std::size_t a = 0; a < n; ++a) {
        FUZZ_CHECK(!less(a, a));
        for (std::size_t b = 0; b < n; ++b) {
            FUZZ_CHECK(!(less(a, b) && less(b, a)));
            for (std::size_t c = 0; c < n; ++c) {
                if (less(a, b) && less(b, c))
                    FUZZ_CHECK(less(a, c));
                if (same(a, b) && same(b, c))
                    FUZZ_CHECK(same(a, c));
            }
        }
    }
}

void checkGridSort(Kind kind, const QStringList& cells, bool descending)
{
    static std::unique_ptr<ui::Grid> grid;
    if (!grid)
        grid = std::make_unique<ui::Grid>();
    grid->setCols(1);
    grid->setRows(static_cast<int>(cells.size()) + 1);
    for (int row = 0; row < cells.size(); ++row)
        grid->setTextMatrix(row + 1, 0, cells[row]);
    grid->setColumnSortKind(0, kind);
    grid->sortByColumn(0, descending);

    QStringList sorted;
    for (int row = 1; row < grid->rows(); ++row)
        sorted << grid->textMatrix(row, 0);
    QStringList expected = cells;
    std::sort(expected.begin(), expected.end());
    QStringList got = sorted;
    std::sort(got.begin(), got.end());
    FUZZ_CHECK(got == expected); // nothing lost or made up
    for (int row = 1; row < sorted.size(); ++row) {
        const QString& before = sorted[row - 1];
        const QString& after = sorted[row];
        FUZZ_CHECK(!(descending ? core::cellLess(kind, before, after) : core::cellLess(kind, after, before)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto kind = static_cast<Kind>(input.ConsumeIntegralInRange(0, 2));
    const bool descending = input.ConsumeBool();
    QStringList cells;
    while (input.remaining_bytes() > 0 && cells.size() < 8)
        cells << takeCell(input);
    checkOrdering(kind, cells);
    checkGridSort(kind, cells, descending);
    return 0;
}
