#include "support/GridInput.h"

#include "ui/Grid.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTest>

namespace {

struct Target {
    QWidget* widget = nullptr;
    QPoint point;
};

// Where a cell sits: data rows in the table's viewport, the header row in the header's.
Target cellTarget(ui::Grid* grid, int row, int col)
{
    if (row == 0) {
        if (grid->gridModel()->rowCount() > 0)
            grid->scrollTo(grid->gridModel()->index(0, col));
        QHeaderView* header = grid->horizontalHeader();
        const int x = header->sectionViewportPosition(col) + header->sectionSize(col) / 2;
        return {header->viewport(), QPoint(x, header->viewport()->height() / 2)};
    }
    const QModelIndex index = grid->gridModel()->index(row - 1, col);
    grid->scrollTo(index);
    return {grid->viewport(), grid->visualRect(index).center()};
}

// A click that cannot land on the cell would land on another one or on nothing.
bool reachable(ui::Grid* grid, const Target& target, int row, int col)
{
    if (grid->isVisible() && !grid->isColumnHidden(col) && target.widget->rect().contains(target.point))
        return true;
    const QByteArray message =
        QStringLiteral("grid cell %1,%2 is not on screen to be clicked").arg(row).arg(col).toUtf8();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
    return false;
}

} // namespace

void clickGridCell(ui::Grid* grid, int row, int col, Qt::KeyboardModifiers modifiers)
{
    const Target target = cellTarget(grid, row, col);
    if (reachable(grid, target, row, col))
        QTest::mouseClick(target.widget, Qt::LeftButton, modifiers, target.point);
}

void doubleClickGridCell(ui::Grid* grid, int row, int col)
{
    const Target target = cellTarget(grid, row, col);
    if (!reachable(grid, target, row, col))
        return;
    // A double click arrives after the first click of the pair, as it does from a mouse.
    QTest::mouseClick(target.widget, Qt::LeftButton, {}, target.point);
    QTest::mouseDClick(target.widget, Qt::LeftButton, {}, target.point);
}

QAbstractItemModelTester* watchGridModel(ui::Grid* grid)
{
    return new QAbstractItemModelTester(grid->gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                        grid);
}
