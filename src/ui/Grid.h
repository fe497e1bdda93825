#pragma once

#include "core/SortKeys.h"
#include "ui/GridModel.h"

#include <QHash>
#include <QTableView>
#include <vector>

namespace ui {

// A grid addressed the way the screens think of it: row 0 is the fixed header row,
// data rows start at 1. Widths are in twips; a width of 0 hides the column.
class Grid : public QTableView {
    Q_OBJECT
public:
    using SortKind = core::CellOrder;

    explicit Grid(QWidget* parent = nullptr);

    GridModel* gridModel() const { return m_model; }

    int rows() const { return m_model->rowCount() + 1; }
    void setRows(int rows); // header included
    int cols() const { return m_model->columnCount(); }
    void setCols(int cols);

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);

    void setColWidthTwips(int col, int twips);

    // The current (selected) data row, 0 when there is none.
    int currentRow() const;
    void setCurrentRow(int row);
    int currentCol() const;

    void setColumnSortKind(int col, SortKind kind);
    // From this many rows on a sort reads and orders the cells on a thread of its own
    // while the window goes on painting (input waits until the sort is done).
    static constexpr int kRowsSortedAside = 50000;
    // Sorts the data rows by one column (see CellOrder): plainly written numbers as
    // numbers before other texts, texts alphabetically; columns marked as dates or
    // times compare as such. Windowed rows (GridModel::showWindowedRows) stay as their
    // source orders them.
    void sortByColumn(int col, bool descending);
    // The data row (1 on) whose cell in the column holds exactly the text; 0 for none.
    // Of windowed rows, only those held are looked at.
    int findRow(int col, const QString& text) const;

    void setWholeRowSelection(bool wholeRows);

signals:
    // A click on a cell; a header click gives row 0.
    void cellClicked(int row, int col);
    void cellDoubleClicked(int row, int col);
    // A key went down; arrow keys have already moved the current row.
    void keyDown(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The column the rows were last sorted by, while no row has changed since: sorting
    // it the other way round then needs no cell read.
    struct LastSort {
        int col = -1;
        bool descending = false;
        std::vector<bool> tiedWithPrevious;
    };
    void forgetLastSort() { m_lastSort = {}; }
    core::SortedRows sortedRows(int col, bool descending) const;

    GridModel* m_model;
    QHash<int, SortKind> m_sortKinds;
    LastSort m_lastSort;
};

} // namespace ui
