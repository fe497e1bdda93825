#pragma once

#include "ui/PackedRows.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <unordered_map>
#include <vector>

namespace ui {

class RowWindowSource;

// The cells of a grid: a header row and data rows of text, held packed so that
// very large results stay small in memory. Row numbers here are the
// model's (0 = first data row); Grid adds the header row as row 0.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setColumnCount(int columns);

    // Values kept with each row for the program's own use (the version a save of the
    // row names, say). A bookkeeping value is no column: a screen reader would announce
    // it and an export would have to know to leave it out. Each row's notes sit after
    // its columns, so packed rows that carry them fill the grid as they come, they move
    // with their row in a sort, and setTexts() writes them at those places too. Read
    // them as the role RowNoteRole + n of any cell of the row. Changing the column
    // count drops them.
    static constexpr int RowNoteRole = Qt::UserRole + 1;
    void setRowNoteCount(int notes);
    int rowNoteCount() const { return m_notes; }
    QString rowNote(int row, int note) const;
    void setRowNote(int row, int note, const QString& text);
    // The column that shows each row's number in the order the rows arrived (1 for the
    // first); it moves with its row in a sort and is never stored. -1 for none.
    void setRowNumberColumn(int column);
    int rowNumberColumn() const { return m_rowNumberColumn; }
    int rowNumber(int row) const;
    void setDataRowCount(int rows);
    QString header(int column) const;
    void setHeader(int column, const QString& text);
    QString text(int row, int column) const;
    // A stored cell's UTF-8 bytes, valid until the row changes (not for the row
    // number column).
    QByteArrayView textBytes(int row, int column) const;
    // Reading many rows in turn goes faster when each asks for one further on.
    void prefetchRow(int row) const
    {
        if (!m_source)
            m_rows.prefetch(row);
    }
    void setText(int row, int column, const QString& text);
    // Several cells of one row as one change.
    void setTexts(int row, const std::vector<std::pair<int, QString>>& cells);
    // Replaces every data row at once (the fast way to fill a large grid).
    void resetRows(std::vector<QStringList> rows);
    // The same for rows already packed (the way to fill a grid of a million rows).
    void resetRows(PackedRows rows);
    // Adds rows at the end as one change (the way large results arrive).
    void appendRows(PackedRows rows);
    // Gives back spare room once no more rows are coming.
    void squeezeRows() { m_rows.squeeze(); }
    // Removes one row and puts the others back in the order they arrived, numbered
    // afresh, as one change.
    void removeRowInArrivalOrder(int row);

    // Puts the data rows in a new order: row i becomes the old row order[i].
    void reorderRows(const std::vector<int>& order);

    // A grid of more rows than the desk should hold: there are that many rows, read
    // from the source a window at a time as they are asked for, and only the windows
    // used last stay held. An edit of a row held changes it there; a row not held shows
    // what the source gives when its window is read again. The rows keep their places
    // (reorderRows does nothing); filling the grid any other way ends it. The source
    // must outlive the windowed rows.
    void showWindowedRows(int rows, RowWindowSource* source);
    bool isWindowed() const { return m_source != nullptr; }
    // The number of rows once better known (counted after an estimate).
    void setWindowedRowCount(int rows);
    // Drops every window held, so that each row shows what the source holds now.
    void rereadWindows();
    bool isRowHeld(int row) const;
    // The first row held whose cell holds exactly these bytes; -1 for none.
    int findHeldRow(int column, QByteArrayView bytes) const;
    // Rows in a window and how many windows stay held (tests make them small).
    static void setWindowShape(int rowsPerWindow, int windowsHeld);
    static int rowsPerWindow();

private:
    struct Window {
        PackedRows rows;
        quint64 lastUse = 0;
    };
    // The rows that hold a row, the row turned into their own numbering; a windowed grid
    // reads the window when it is not held (and gives nothing past the source's end).
    const PackedRows* rowsHolding(int& row) const;
    PackedRows* heldRowsHolding(int& row);
    void dropWindows();
    void endWindows();

    bool rowsAreInArrivalOrder() const { return m_rowNumbers.empty(); }

    int m_columns = 0;
    int m_notes = 0;
    int m_rowNumberColumn = -1;
    // Each row's number after a reorder; empty while the rows are in arrival order.
    std::vector<int> m_rowNumbers;
    QStringList m_headers;
    PackedRows m_rows;
    RowWindowSource* m_source = nullptr;
    int m_windowedRows = 0;
    mutable std::unordered_map<int, Window> m_windows;
    mutable quint64 m_useClock = 0;
};

} // namespace ui
