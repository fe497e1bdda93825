#include "search/ResultsConflict.h"

#include "core/Formats.h"
#include "data/clients/ClientResults.h"
#include "data/engine/Connection.h"
#include "search/DetailsPanel.h"
#include "search/ResultsGrid.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/GridModel.h"
#include "ui/MessageBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace search {

QString describeChangeMeanwhile(const data::RowChange& change)
{
    const QString who = change.changedBy.isEmpty() ? QStringLiteral("Another user") : change.changedBy;
    if (!change.changedAt.isValid())
        return QStringLiteral("%1 changed this client after it was shown here.").arg(who);
    const QDateTime local = change.changedAt.toLocalTime();
    return QStringLiteral("%1 changed this client on %2 at %3, after it was shown here.")
        .arg(who, core::formatDayMonthName(local.date()), core::formatShortTime(local.time()));
}

ChangeChoice askReloadOrOverwrite(frmResults* screen, const data::RowChange& change)
{
    const QString question = describeChangeMeanwhile(change) +
                             QStringLiteral("\n\nReload shows the client as it is stored now; what you typed here is "
                                            "dropped.\nOverwrite saves what you typed over that change.");
    switch (ui::MessageBox::show(screen, question, ui::MessageBox::Buttons::ReloadOverwriteCancel)) {
    case ui::MessageBox::Answer::Reload:
        return ChangeChoice::Reload;
    case ui::MessageBox::Answer::Overwrite:
        return ChangeChoice::Overwrite;
    default:
        return ChangeChoice::Cancel;
    }
}

bool askDeleteAnyway(frmResults* screen, const data::RowChange& change)
{
    const QString question = describeChangeMeanwhile(change) + QStringLiteral("\n\nDelete it anyway?");
    return ui::MessageBox::show(screen, question, ui::MessageBox::Buttons::YesNo) == ui::MessageBox::Answer::Yes;
}

qint64 shownVersion(const frmResults* screen, int row)
{
    return row > 0 ? screen->grid()->textMatrix(row, ResultColumn::RowVersion).toLongLong() : 0;
}

void setShownVersion(frmResults* screen, int row, qint64 version)
{
    if (row > 0)
        screen->grid()->gridModel()->setTexts(row - 1, {{ResultColumn::RowVersion, QString::number(version)}});
}

void showStoredClient(frmResults* screen, int row)
{
    if (row <= 0)
        return;
    const qint64 clientId = screen->grid()->textMatrix(row, ResultColumn::ClientId).toLongLong();
    ResultsRowPacker packer;
    std::vector<std::pair<int, QString>> cells;
    const bool read = ui::runReportingFailures(screen, [&] {
        data::ConnectionScope connection;
        data::readClientResult(connection, clientId,
                               [&](const data::ClientResultTexts& row) { cells = packer.cellTexts(row); });
    });
    if (!read)
        return; // the panel keeps what was typed, for another try
    if (!cells.empty())
        screen->grid()->gridModel()->setTexts(row - 1, cells);
    // Out of edit mode, as Reset leaves it.
    screen->cmdUpdateRecord()->setEnabled(false);
    screen->cmdDelete()->setEnabled(false);
    screen->cmdEditRecord()->setEnabled(true);
    screen->details()->showViewMode();
    screen->details()->txtCompanyDescription()->setReadOnly(true);
    frmResults::state().selectedRow = row;
    // Reads the log and description afresh, and says so when the client is gone.
    screen->ShowClientDetails(row, row);
}

} // namespace search
