#pragma once

#include "data/ClientResults.h"
#include "data/SearchFilter.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace ui {
class Grid;
}

namespace search {

// The fixed roles of the results grid's columns, used by every screen that works on
// a results row.
namespace ResultCol {
enum : int {
    Blank = 0,
    Serial = 1,
    ClientId = 2,
    ClientName = 3,
    Company = 4,
    Status = 5,
    FollowUpOn = 6,
    DemoScheduledOn = 7,
    DemoGivenOn = 8,
    LastModifiedOn = 9,
    Designation = 10,
    Email = 11,
    Phone = 12,
    City = 13,
    Country = 14,
    ProposalSentOn = 15,
    CompanyType = 16,
    CompanySize = 17,
    FollowUpTime = 18,
    Count = 19
};
}

// Screen-level values of the results screen: they outlive the window's reloads.
struct ResultsScreenState {
    int selectedRow = 0;         // the grid row the last click or key referred to; 0 = header
    bool sortDescending = false; // direction of the next header sort
};
ResultsScreenState& resultsScreenState();

// Column count, widths, sort kinds and the headers a freshly loaded grid shows.
void setUpResultsGrid(ui::Grid* grid);
// The headers once a client has been shown.
void writeDetailHeaders(ui::Grid* grid);

// The cells of one grid row; follow-up and last-change dates as dd/mm/yyyy, the
// hidden dates as yyyy-MM-dd, the time as h:mm AM.
QStringList resultCells(const data::ClientResultRow& row, int serial);

// Runs the results query and puts its rows into the grid, numbered from 1. Needs the
// shared connection open; returns the number of rows.
int loadResults(ui::Grid* grid, const data::SearchFilter& filter);

// A date cell of the grid (dd/mm/yyyy, or the yyyy-MM-dd of the hidden columns).
std::optional<QDate> readGridDate(const QString& cell);
std::optional<QTime> readGridTime(const QString& cell);

// The data row that holds the client, 0 when none does.
int findClientRow(const ui::Grid* grid, const QString& clientId);

} // namespace search
