/*
 * Runs the results screen's merge of two selected clients. It refuses while an edit is pending,
 * and unless exactly two rows are picked. It then opens the merge view on those rows' client ids
 * and runs it modally. When the view reports a merge, showMerged drops the removed client's row,
 * refreshes the kept one from storage and makes it the current row with its details shown.
 */
#include "search/ResultsMerge.h"

#include "clients/frmMerge.h"
#include "search/ResultsConflict.h"
#include "search/ResultsDelete.h"
#include "search/ResultsGrid.h"
#include "search/ResultsMassChange.h"
#include "search/frmResults.h"
#include "ui/Grid.h"
#include "ui/GridModel.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QPushButton>

namespace search {
namespace {

// Rows are found by client id rather than kept as numbers, because removing a row and
// showAfterDelete can move rows; a result of 0 or below is taken as not listed, and grid row n is
// model row n-1.
void showMerged(frmResults* screen, qint64 keptId, qint64 removedId)
{
    ui::Grid* grid = screen->grid();
    const int removedRow = findClientRow(grid, QString::number(removedId));
    if (removedRow > 0)
        grid->gridModel()->removeRowInArrivalOrder(removedRow - 1);
    const int keptRow = findClientRow(grid, QString::number(keptId));
    if (keptRow > 0)
        putStoredRow(screen, keptRow);
    showAfterDelete(screen);
    // The kept client is looked up again, since the rows above it may have changed in the
    // meantime.
    const int shown = findClientRow(grid, QString::number(keptId));
    if (shown > 0) {
        grid->setCurrentRow(shown);
        frmResults::state().selectedRow = shown;
        screen->ShowClientDetails(shown, shown);
    }
}

} // namespace

void mergeSelectedClients(frmResults* screen)
{
    // An enabled update button is read as an unsaved edit in the details panel, so the merge waits
    // until it is saved or reset.
    if (screen->cmdUpdateRecord()->isEnabled()) {
        ui::MessageBox::show(screen, QStringLiteral("Save or reset the client you are editing first."));
        return;
    }
    const std::vector<int> rows = selectedGridRows(screen);
    if (rows.size() != 2) {
        ui::MessageBox::show(screen, QStringLiteral("Please select the two clients to merge."));
        return;
    }
    const qint64 first = screen->grid()->textMatrix(rows[0], ResultColumn::ClientId).toLongLong();
    const qint64 second = screen->grid()->textMatrix(rows[1], ResultColumn::ClientId).toLongLong();
    auto* view = new clients::frmMerge(first, second, screen);
    // When the view cannot load the two clients, it is scheduled for deletion and nothing is
    // shown.
    if (!view->load()) {
        view->deleteLater();
        return;
    }
    // The screen is the connection's context, so the handler is dropped along with the screen.
    QObject::connect(view, &clients::frmMerge::merged, screen,
                     [screen](qint64 keptId, qint64 removedId) { showMerged(screen, keptId, removedId); });
    ui::Screens::runModal(view);
}

} // namespace search
