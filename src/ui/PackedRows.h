#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace ui {

// Rows of cell texts held compactly for very large grids: each row is one run of
// UTF-8 bytes (every cell preceded by its length) in large shared blocks, and a row
// is reached through one pointer. Reordering or dropping rows moves only pointers;
// a changed row is written anew at the end and its old bytes stay unused.
class PackedRows {
public:
    PackedRows() = default;
    PackedRows(PackedRows&&) noexcept = default;
    PackedRows& operator=(PackedRows&&) noexcept = default;

    int size() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    void clear();
    void reserve(int rows) { m_rows.reserve(static_cast<std::size_t>(rows)); }

    void append(const QStringList& cells);
    void append(const QString* cells, int count);
    // Cells already in UTF-8 (the fast way from a database).
    void append(const QByteArrayView* cells, int count);
    // Adds or drops rows at the end; new rows have no cells.
    void resize(int rows);
    void erase(int row);

    QString cell(int row, int column) const;
    QStringList cells(int row) const;
    void setCell(int row, int column, const QString& text);
    // Keeps only the first columns of every row.
    void truncateColumns(int columns);

    // Row i of the result is the old row order[i].
    void reorder(const std::vector<int>& order);

    // Bytes held for the rows (blocks and row pointers), for measuring.
    std::size_t memoryUsed() const;

private:
    char* reserveBytes(std::size_t bytes);
    const char* store(const QString* cells, int count);
    const char* store(const QByteArrayView* cells, int count);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockFree = 0;
    char* m_blockNext = nullptr;
    std::size_t m_nextBlockSize = 64 * 1024;
    std::size_t m_blockBytes = 0;
    std::vector<const char*> m_rows;
};

} // namespace ui
