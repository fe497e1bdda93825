#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

// Rows of cell texts held compactly for very large grids: each row is one run of
// UTF-8 bytes (every cell preceded by its length) in large shared blocks, and a row
// is reached through one pointer. Reordering or dropping rows moves only pointers.
// A changed row is rewritten in its own bytes when it fits there, else written anew
// at the end; once the bytes left behind grow large, the rows are packed afresh.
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
    // Takes over every row of another set, added at the end (no bytes are copied).
    void append(PackedRows&& rows);
    // Hands every row over to a new set, with every block but the one still being
    // filled: that one stays here, and goes with a later hand-over (or the whole set),
    // so rows arriving in many batches fill their blocks without gaps. The rows
    // handed over may point into it, so this set must outlive them or be handed over
    // whole before they are dropped.
    PackedRows takeRowsKeepingOpenBlock();
    // Gives back the spare room of the row list.
    void squeeze() { m_rows.shrink_to_fit(); }
    // Adds or drops rows at the end; new rows have no cells.
    void resize(int rows);
    void erase(int row);

    QString cell(int row, int column) const;
    // The cell's UTF-8 bytes, valid until the row changes.
    QByteArrayView cellBytes(int row, int column) const;
    // Asks the processor to fetch a row's first bytes ahead of use: after a sort the
    // rows lie scattered in memory, and reading every row in turn then mostly waits.
    void prefetch(int row) const;
    QStringList cells(int row) const;
    void setCell(int row, int column, const QString& text);
    // Several cells of one row at once, with one rewrite of the row.
    void setCells(int row, const std::vector<std::pair<int, QString>>& cells);
    // Keeps only the first columns of every row.
    void truncateColumns(int columns);

    // Row i of the result is the old row order[i]. Each old row may appear once at
    // most: rows share no bytes, so an edit made in place shows in its row only.
    void reorder(const std::vector<int>& order);
    // The same the other way round and without a second row list: row i moves to place
    // places[i] (each place once). places is used up and left as 0, 1, 2...
    void moveRows(std::vector<int>& places);

    // Bytes held for the rows (blocks and row pointers), for measuring.
    std::size_t memoryUsed() const;

private:
    char* reserveBytes(std::size_t bytes);
    const char* store(const QString* cells, int count);
    const char* store(const QByteArrayView* cells, int count);
    void replaceRow(int row, const QStringList& cells);
    void packAfresh();

    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockFree = 0;
    char* m_blockNext = nullptr;
    std::size_t m_nextBlockSize = 64 * 1024;
    std::size_t m_blockBytes = 0;
    std::size_t m_unusedBytes = 0; // bytes of rows rewritten elsewhere or dropped
    std::vector<const char*> m_rows;
};

} // namespace ui
