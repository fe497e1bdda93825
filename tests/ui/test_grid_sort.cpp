#include "ui/Grid.h"

#include <QTest>
#include <QTimer>
#include <functional>

// Sorting a column the other way round reuses what the last sort learnt about the rows;
// any change of the rows in between must make it read the cells afresh.
class GridSortTest : public QObject {
    Q_OBJECT
private slots:
    void otherWayRoundAgreesWithAFreshSort_data();
    void otherWayRoundAgreesWithAFreshSort();
    void aLargeSortLetsTheWindowGoOn();
};

namespace {

using Change = std::function<void(ui::Grid&)>;
constexpr int kName = 0;
constexpr int kValue = 1;

void fill(ui::Grid& grid, const std::vector<QStringList>& rows)
{
    grid.setCols(2);
    grid.gridModel()->resetRows(rows);
}

std::vector<QStringList> rowsOf(const ui::Grid& grid)
{
    std::vector<QStringList> rows;
    for (int row = 1; row < grid.rows(); ++row)
        rows.push_back({grid.textMatrix(row, kName), grid.textMatrix(row, kValue)});
    return rows;
}

QStringList names(const ui::Grid& grid)
{
    QStringList texts;
    for (int row = 1; row < grid.rows(); ++row)
        texts << grid.textMatrix(row, kName);
    return texts;
}

} // namespace

void GridSortTest::otherWayRoundAgreesWithAFreshSort_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("dates"); // whether the column sorts as dates after the change
    QTest::newRow("nothing changed") << Change([](ui::Grid&) {}) << false;
    QTest::newRow("a cell edited") << Change([](ui::Grid& grid) {
        grid.setTextMatrix(2, kValue, QStringLiteral("zz"));
    }) << false;
    QTest::newRow("a row added") << Change([](ui::Grid& grid) {
        grid.setRows(grid.rows() + 1);
        grid.setTextMatrix(grid.rows() - 1, kName, QStringLiteral("new"));
        grid.setTextMatrix(grid.rows() - 1, kValue, QStringLiteral("b"));
    }) << false;
    QTest::newRow("a row removed") << Change([](ui::Grid& grid) { grid.gridModel()->removeRowInArrivalOrder(1); })
                                   << false;
    QTest::newRow("the column now sorts as dates")
        << Change([](ui::Grid& grid) { grid.setColumnSortKind(kValue, ui::Grid::SortKind::Date); }) << true;
}

void GridSortTest::otherWayRoundAgreesWithAFreshSort()
{
    QFETCH(Change, change);
    QFETCH(bool, dates);
    ui::Grid grid;
    // Ties within texts, numbers and dates, so that the order of equal rows counts too.
    fill(grid, {{"r1", "b"},
                {"r2", "7"},
                {"r3", "a"},
                {"r4", "b"},
                {"r5", "05/03/2007"},
                {"r6", "7.0"},
                {"r7", ""},
                {"r8", "a"},
                {"r9", "05/03/2007"},
                {"r10", "01/01/2007"}});
    grid.sortByColumn(kValue, false);
    change(grid);

    // The same rows in the same present order, sorted by a grid that never sorted before.
    ui::Grid fresh;
    fill(fresh, rowsOf(grid));
    if (dates)
        fresh.setColumnSortKind(kValue, ui::Grid::SortKind::Date);
    fresh.sortByColumn(kValue, true);
    grid.sortByColumn(kValue, true);
    QCOMPARE(names(grid), names(fresh));
    // And back again.
    fresh.sortByColumn(kValue, false);
    grid.sortByColumn(kValue, false);
    QCOMPARE(names(grid), names(fresh));
}

void GridSortTest::aLargeSortLetsTheWindowGoOn()
{
    const int rows = ui::Grid::kRowsSortedAside + 1000;
    std::vector<QStringList> cells;
    std::vector<QByteArray> values;
    for (int row = 0; row < rows; ++row) {
        // Texts, numbers and ties, in an order far from sorted.
        const int mixed = (row * 7919) % 1009;
        const QString value = mixed % 3 == 0 ? QString::number(mixed) : QStringLiteral("Company %1").arg(mixed);
        cells.push_back({QString::number(row), value});
        values.push_back(value.toUtf8());
    }
    ui::Grid grid;
    fill(grid, cells);
    int turns = 0;
    QTimer turn;
    connect(&turn, &QTimer::timeout, this, [&turns] { ++turns; });
    turn.start(0);

    grid.sortByColumn(kValue, false);
    QVERIFY(turns > 0); // the event loop turned while the rows were sorted
    const std::vector<int> expected = core::sortedRowOrder(rows, ui::Grid::SortKind::Generic, false,
                                                           [&values](int row) { return QByteArrayView(values[row]); });
    for (int place = 0; place < rows; place += 997)
        QCOMPARE(grid.textMatrix(place + 1, kName), QString::number(expected[place]));
    QCOMPARE(grid.textMatrix(rows, kName), QString::number(expected.back()));
}

QTEST_MAIN(GridSortTest)
#include "test_grid_sort.moc"
