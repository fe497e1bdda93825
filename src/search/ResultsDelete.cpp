#include "search/ResultsDelete.h"

#include "core/Formats.h"
#include "data/ClientUpdates.h"
#include "data/DbError.h"
#include "search/DetailsPanel.h"
#include "search/ResultsGrid.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace search {

void deleteShownClient(frmResults* screen)
{
    const QString clientId = screen->details()->txtEditClientid()->text();
    if (clientId.isEmpty())
        return;
    if (ui::MessageBox::show(screen, QStringLiteral("Do you want to delete the record"),
                             ui::MessageBox::Buttons::OkCancel, QStringLiteral("Delete")) != ui::MessageBox::Answer::Ok)
        return;

    bool goneMeanwhile = false;
    const bool deleted = ui::runReportingFailures(screen, [&] {
        try {
            data::deleteClient(clientId.toLongLong());
        } catch (const data::MissingRowError&) {
            goneMeanwhile = true;
            throw;
        }
    });
    // A failed delete leaves the screen as it was; a client already gone has been
    // reported, and the reload shows what is really there.
    if (!deleted && !goneMeanwhile)
        return;
    showAfterDelete(frmResults::reload());
}

void showAfterDelete(frmResults* screen)
{
    if (!screen)
        return;
    ui::Grid* grid = screen->grid();
    const int rows = grid->rows() - 1;
    if (rows > 0)
        grid->setCurrentRow(1);
    ResultsScreenState& state = frmResults::state();
    state.selectedRow = grid->currentRow();
    if (state.selectedRow != 0) {
        screen->cmdEditRecord()->setEnabled(true);
        screen->cmdAddComments()->setEnabled(true);
        screen->ShowClientDetails(state.selectedRow, state.selectedRow);
    }
    screen->lblSearchresults()->setText(QString::number(rows) + QStringLiteral(" Results Found"));
    for (int row = 1; row <= rows; ++row) {
        grid->setTextMatrix(row, ResultCol::Serial, QString::number(row));
        for (int column : {ResultCol::FollowUpOn, ResultCol::ProposalSentOn, ResultCol::DemoGivenOn,
                           ResultCol::DemoScheduledOn, ResultCol::LastModifiedOn}) {
            grid->setTextMatrix(row, column, core::formatDayFirst(readGridDate(grid->textMatrix(row, column))));
        }
    }
    screen->show();
    grid->setWholeRowSelection(true);
}

} // namespace search
