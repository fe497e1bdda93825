#include "search/ResultsDelete.h"

#include "data/clients/ClientUpdates.h"
#include "data/engine/DbError.h"
#include "search/DetailsPanel.h"
#include "search/ResultsConflict.h"
#include "search/ResultsGrid.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace search {

void deleteShownClient(frmResults* screen, int row)
{
    const QString clientId = screen->details()->txtEditClientid()->text();
    if (clientId.isEmpty())
        return;
    if (ui::MessageBox::show(screen, QStringLiteral("Do you want to delete the record"),
                             ui::MessageBox::Buttons::OkCancel, QStringLiteral("Delete")) != ui::MessageBox::Answer::Ok)
        return;

    bool goneMeanwhile = false;
    bool deleted = false;
    qint64 version = shownVersion(screen, row);
    for (;;) {
        std::optional<data::RowChange> changedMeanwhile;
        deleted = ui::runReportingFailures(screen, [&] {
            try {
                data::deleteClient(clientId.toLongLong(), version);
            } catch (const data::ClientChangedError& changed) {
                changedMeanwhile = changed.stored();
            } catch (const data::MissingRowError&) {
                goneMeanwhile = true;
                throw;
            }
        });
        if (!changedMeanwhile)
            break;
        // Deleting would also throw away what someone else just stored: only on request.
        if (!askDeleteAnyway(screen, *changedMeanwhile)) {
            showStoredClient(screen, row);
            return;
        }
        version = changedMeanwhile->version;
    }
    // A failed delete leaves the screen as it was; a client already gone has been
    // reported, and leaves the results as well.
    if (!deleted && !goneMeanwhile)
        return;
    // The grid loses that one row and shows the others as a fresh load would: in the
    // order they arrived, numbered from 1. Reading a million rows again is not needed.
    if (row > 0)
        screen->grid()->gridModel()->removeRowInArrivalOrder(row - 1);
    showAfterDelete(screen);
}

void showAfterDelete(frmResults* screen)
{
    ui::Grid* grid = screen->grid();
    const int rows = grid->rows() - 1;
    grid->setCurrentRow(rows > 0 ? 1 : 0);
    ResultsScreenState& state = frmResults::state();
    state.selectedRow = grid->currentRow();
    if (state.selectedRow != 0) {
        screen->cmdEditRecord()->setEnabled(true);
        screen->cmdAddComments()->setEnabled(true);
        screen->ShowClientDetails(state.selectedRow, state.selectedRow);
    } else {
        screen->showNoClient();
    }
    screen->showResultCount();
    grid->setWholeRowSelection(true);
}

} // namespace search
