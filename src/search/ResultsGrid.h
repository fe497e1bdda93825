#pragma once

#include "data/clients/ClientResults.h"
#include "data/clients/ResultColumnTable.h"
#include "data/clients/SearchFilter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <utility>
#include <vector>

namespace ui {
class Grid;
class PackedRows;
} // namespace ui

namespace search {

// The results grid's columns, as the one results column table defines them.
namespace ResultColumn = data::ResultColumn;
// Where the row's version is kept among the grid model's notes of each row.
inline constexpr int kRowVersionNote = ResultColumn::RowVersion - data::kGridColumnCount;
// ... and the user name of its owner.
inline constexpr int kOwnerNote = ResultColumn::Owner - data::kGridColumnCount;

// Screen-level values of the results screen: they outlive the window's reloads.
struct ResultsScreenState {
    int selectedRow = 0;         // the grid row the last click or key referred to; 0 = header
    bool sortDescending = false; // direction of the next header sort
};
ResultsScreenState& resultsScreenState();

// How a client added offline is numbered to the user until the server gives it its own.
QString provisionalClientCaption();

// Column count, widths, sort kinds and the headers a freshly loaded grid shows; the
// row's version goes with each row as a note of the model.
void setUpResultsGrid(ui::Grid* grid);
// The headers once a client has been shown.
void writeDetailHeaders(ui::Grid* grid);

// Turns the stored texts of results rows into the grid's cells: dates as
// dd/mm/yyyy, the time as h:mm AM, an impossible date or time as the empty text (as
// the general readers give it), everything else as stored.
class ResultsRowPacker {
public:
    void pack(const data::ClientResultTexts& row, ui::PackedRows& rows);
    // The cells of one row by grid column, the blank and numbering columns left out.
    std::vector<std::pair<int, QString>> cellTexts(const data::ClientResultTexts& row);

private:
    void format(const data::ClientResultTexts& row);
    QByteArrayView dayFirst(QByteArrayView stored, QByteArray& buffer);
    QByteArrayView shortTime(QByteArrayView stored, QByteArray& buffer);

    QByteArrayView m_cells[ResultColumn::Count];
    QByteArray m_buffers[ResultColumn::Count];
};

// Runs the results query through the shared connection and puts every row into the
// grid at once, numbered from 1. Needs the shared connection open; returns the number
// of rows.
int loadResults(const data::ConnectionScope& connection, ui::Grid* grid, const data::SearchFilter& filter);

// A date cell of the grid (dd/mm/yyyy, or the yyyy-MM-dd of the hidden columns).
std::optional<QDate> readGridDate(const QString& cell);
std::optional<QTime> readGridTime(const QString& cell);

// The data row that holds the client, 0 when none does.
int findClientRow(const ui::Grid* grid, const QString& clientId);

} // namespace search
