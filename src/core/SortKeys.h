#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace core {

// How a column's cells compare. In every column plainly written numbers come before
// other texts and compare as numbers, other texts in alphabetical order (see
// readingCollator); a date or time column puts its dates or times after everything
// else (empty cells first) and compares them as dates or times.
enum class CellOrder { Generic, Date, Time };

// "12", "-3.5", " 7 ", "1e3": a finite number written in digits. "NaN", "inf",
// "0x1F", "1,5" and the empty text are texts.
std::optional<double> plainNumber(QByteArrayView text);
// "05/03/2007" or "2007-03-05": a real date, as its day number.
std::optional<qint64> cellDay(QByteArrayView text);
// "3:07 PM", "03:07 pm": a real time, as milliseconds since midnight.
std::optional<int> cellTime(QByteArrayView text);

// The order that sorts rows by one column: element i is the row that goes to place i.
// Rows that compare equal keep their present order in both directions. cellAt gives a
// row's cell as UTF-8; its views must stay valid until the sort returns.
std::vector<int> sortedRowOrder(int rows, CellOrder order, bool descending,
                                const std::function<QByteArrayView(int row)>& cellAt);

// A sort's order together with where its equal rows stand: tiedWithPrevious[i] tells
// whether the row at place i compares equal to the one before it.
struct SortedRows {
    std::vector<int> rows;
    std::vector<bool> tiedWithPrevious;
};
SortedRows sortRows(int rows, CellOrder order, bool descending, const std::function<QByteArrayView(int row)>& cellAt);

// Rows in one column's sorted order sorted by it the other way round, without reading
// a cell: the runs of equal rows change places, each keeping its own order.
SortedRows otherWayRound(const std::vector<bool>& tiedWithPrevious);

// The same comparison for two cells.
bool cellLess(CellOrder order, const QString& left, const QString& right);

} // namespace core
