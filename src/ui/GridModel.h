#pragma once

#include "ui/PackedRows.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

namespace ui {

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
    void setDataRowCount(int rows);
    QString header(int column) const;
    void setHeader(int column, const QString& text);
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    // Replaces every data row at once (the fast way to fill a large grid).
    void resetRows(std::vector<QStringList> rows);
    // The same for rows already packed (the way to fill a grid of a million rows).
    void resetRows(PackedRows rows);
    void appendRow(const QStringList& cells);
    void removeDataRow(int row);

    // Reorders the data rows; lessThan compares two rows' cell texts of the column.
    void sortRows(int column, bool descending, const std::function<bool(const QString&, const QString&)>& lessThan);
    // Puts the data rows in a new order: row i becomes the old row order[i].
    void reorderRows(const std::vector<int>& order);

private:
    int m_columns = 0;
    QStringList m_headers;
    PackedRows m_rows;
};

} // namespace ui
