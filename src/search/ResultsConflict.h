#pragma once

#include "data/clients/ClientUpdates.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace search {

class frmResults;

// When a save or delete on the results screen finds that someone else (another user,
// or this user in another window) changed the client after the grid read it.

// "Asha changed this client on 05 Mar 2007 at 3:07 PM, after it was shown here."
QString describeChangeMeanwhile(const data::RowChange& change);

// The cells of a client's grid row that show its details, by grid column.
using DetailCells = std::vector<std::pair<int, QString>>;
DetailCells detailCells(const frmResults* screen, int row);

// The details the other change altered: the client as stored now compared with its
// grid row's cells and description as they were shown here, named for the user.
// Empty when the stored client cannot be read.
QStringList fieldsChangedMeanwhile(const frmResults* screen, int row, const DetailCells& shown,
                                   const QString& shownDescription);

// Asks whether to reload the stored client (what was typed is dropped) or to save
// the fields the user changed over the other change, naming the fields that change
// altered; Cancel keeps the typed values unsaved.
enum class ChangeChoice { Reload, Overwrite, Cancel };
ChangeChoice askReloadOrOverwrite(frmResults* screen, const data::RowChange& change,
                                  const QStringList& changedFields = {});

// Whether to delete the client all the same.
bool askDeleteAnyway(frmResults* screen, const data::RowChange& change);

// The client's grid row (0 when it has none) as the version the grid holds.
qint64 shownVersion(const frmResults* screen, int row);
void setShownVersion(frmResults* screen, int row, qint64 version);

// Reads the client of grid row `row` as stored now and puts it into the row, its
// version included; false, reported, when it cannot be read.
bool putStoredRow(frmResults* screen, int row);

// Reads the client of grid row `row` as stored now, puts it into the row and shows it
// in the panel in view mode; what was typed into the panel is dropped. A client gone
// meanwhile is reported.
void showStoredClient(frmResults* screen, int row);

} // namespace search
