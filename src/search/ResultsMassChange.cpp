/*
 * Applies one mass change to the clients selected in the results grid. changeSelectedClients
 * refuses while a client is being edited, collects the selected rows, reads whether the current
 * account is an administrator and opens the mass change box. changeClients runs the change as
 * cancellable long work, sending each client with the row version it was shown with. Clients that
 * someone else changed in the meantime are left as they are and listed; when the user agrees, the
 * change runs again over just those clients with their newer versions, until none remain or the
 * user declines. Changed rows get new cells, versions and owner notes; declined rows are redrawn
 * as stored.
 */
#include "search/ResultsMassChange.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "core/InteractionEntry.h"
#include "data/accounts/CurrentAccount.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/MassChange.h"
#include "data/engine/Connection.h"
#include "search/ResultsConflict.h"
#include "search/ResultsGrid.h"
#include "search/frmMassChange.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/GridModel.h"
#include "ui/LongWork.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QPushButton>
#include <algorithm>

namespace search {
namespace {

// A list of clients in a message is cut after this many; the count covers them all.
constexpr std::size_t kListedClients = 15;

struct Outcome {
    // Holds what runReportingFailures returned; result is filled only when the work ran.
    bool ran = false;
    data::MassChangeOutcome result;
};

Outcome runChange(frmResults* screen, const std::vector<data::ShownClient>& clients, const MassChoice& choice)
{
    // One stamp for the whole run, so every client's new log block carries the same user, day and
    // time.
    const QDateTime now = core::Clock::now();
    const core::LogStamp stamp{data::CurrentUser().userName, core::formatDayMonthName(now.date()),
                               core::formatTimeOfWriting(now.time())};
    // The block of a recorded interaction without comment, each client's own.
    const data::MassLogComposer composeLog = [stamp](const data::ClientAfterChange& after) {
        // Each client's new block goes before its own stored log, with an empty comment text.
        return core::prependBlock(
            core::interactionBlock(stamp, after.statusText, after.followUpOn, after.followUpTime, QString()),
            after.storedLog);
    };
    Outcome outcome;
    outcome.ran = ui::runReportingFailures(screen, [&] {
        ui::LongWork work(screen, QStringLiteral("Changing %1 clients…").arg(clients.size()),
                          ui::LongWork::Cancellable);
        outcome.result = work.run([&](ui::WorkReport& report) {
            report.setTotal(static_cast<qint64>(clients.size()));
            return data::changeClients(clients, choice.change, composeLog, [&report](qsizetype done) {
                report.advanceTo(done);
                // Returns whether to go on: false once the user has cancelled.
                return !report.cancelled();
            });
        });
    });
    return outcome;
}

core::GridCells cellsAfter(const MassChoice& choice)
{
    const data::MassChange& change = choice.change;
    // Last-modified is always rewritten; the other columns only for the parts the change sets. The
    // follow-up time goes only with a follow-up date, and city and country go together.
    core::GridCells cells{{ResultColumn::LastModifiedOn, core::formatDayFirst(change.lastModifiedOn)}};
    if (change.statusId)
        cells.push_back({ResultColumn::Status, choice.statusText});
    if (change.followUpOn) {
        cells.push_back({ResultColumn::FollowUpOn, core::formatDayFirst(change.followUpOn)});
        if (change.followUpTime)
            cells.push_back({ResultColumn::FollowUpTime, core::formatShortTime(change.followUpTime)});
    }
    if (change.cityId) {
        cells.push_back({ResultColumn::City, choice.cityText});
        cells.push_back({ResultColumn::Country, choice.countryText});
    }
    return cells;
}

void showChanged(frmResults* screen, const std::vector<data::MassChanged>& changed,
                 const QHash<qint64, int>& rowOfClient, const MassChoice& choice)
{
    std::vector<std::pair<int, QString>> texts;
    for (const core::GridCell& cell : cellsAfter(choice))
        texts.emplace_back(cell.column, cell.text);
    ui::GridModel* model = screen->grid()->gridModel();
    for (const data::MassChanged& client : changed) {
        // Grid rows count from 1 with 0 as header, the model counts from 0, hence row - 1; an id
        // missing from the map gives 0 and is skipped.
        const int row = rowOfClient.value(client.clientId);
        if (row <= 0)
            continue;
        model->setTexts(row - 1, texts);
        setShownVersion(screen, row, client.version);
        if (choice.change.changesOwner)
            model->setRowNote(row - 1, kOwnerNote, choice.ownerName);
    }
    // The panel and the log show the current client as stored now.
    const int current = screen->grid()->currentRow();
    // For the header row this reads the header text, but the id is only used when current is a
    // data row.
    const qint64 currentId = screen->grid()->textMatrix(current, ResultColumn::ClientId).toLongLong();
    if (current > 0 && std::any_of(changed.begin(), changed.end(),
                                   [&](const data::MassChanged& c) { return c.clientId == currentId; }))
        screen->ShowClientDetails(current, current);
}

QString clientLine(const frmResults* screen, int row, qint64 clientId)
{
    // Without a row or name only the id is shown, e.g. id 42 gives "42".
    const QString name = row > 0 ? screen->grid()->textMatrix(row, ResultColumn::ClientName) : QString();
    return name.isEmpty() ? QStringLiteral("%1").arg(clientId) : QStringLiteral("%1 %2").arg(clientId).arg(name);
}

template <typename Item, typename Describe> QString listOf(const std::vector<Item>& items, const Describe& describe)
{
    QStringList lines;
    // With 20 items: 15 lines, then "… and 5 more".
    for (std::size_t i = 0; i < items.size() && i < kListedClients; ++i)
        lines << QStringLiteral("  ") + describe(items[i]);
    if (items.size() > kListedClients)
        lines << QStringLiteral("  … and %1 more").arg(items.size() - kListedClients);
    return lines.join(u'\n');
}

// Tells what was changed and what was skipped; true when the user wants the clients
// changed meanwhile changed all the same.
bool reportAndAsk(frmResults* screen, const data::MassChangeOutcome& outcome, const QHash<qint64, int>& rowOfClient)
{
    QString text = QStringLiteral("%1 client(s) changed.").arg(outcome.changed.size());
    if (!outcome.gone.empty()) {
        text += QStringLiteral("\n\n%1 client(s) were deleted meanwhile and were skipped:\n").arg(outcome.gone.size()) +
                listOf(outcome.gone, [&](qint64 id) { return clientLine(screen, rowOfClient.value(id), id); });
    }
    // With nothing changed meanwhile the report is a plain message and false ends the caller's
    // loop.
    if (outcome.changedMeanwhile.empty()) {
        ui::MessageBox::show(screen, text);
        return false;
    }
    text += QStringLiteral("\n\n%1 client(s) were changed by someone else after they were shown here, and were "
                           "left as they are:\n")
                .arg(outcome.changedMeanwhile.size()) +
            listOf(outcome.changedMeanwhile,
                   [&](const std::pair<qint64, data::RowChange>& client) {
                       return clientLine(screen, rowOfClient.value(client.first), client.first) +
                              QStringLiteral(" — ") + describeChangeMeanwhile(client.second);
                   }) +
            QStringLiteral("\n\nChange them all the same?");
    // Only a Yes answer runs the change again.
    return ui::MessageBox::show(screen, text, ui::MessageBox::Buttons::YesNo) == ui::MessageBox::Answer::Yes;
}

} // namespace

std::vector<int> selectedGridRows(const frmResults* screen)
{
    std::vector<int> rows;
    ui::Grid* grid = screen->grid();
    // Any selected cell picks its row: the grid selects cells unless told otherwise.
    if (grid->selectionModel()) {
        // One index per selected cell, so a row can appear several times; the sort and unique
        // below remove repeats. The +1 turns model rows into grid rows.
        for (const QModelIndex& index : grid->selectionModel()->selectedIndexes())
            rows.push_back(index.row() + 1);
    }
    // With nothing selected the current row is taken, if it is a data row.
    if (rows.empty() && grid->currentRow() > 0)
        rows.push_back(grid->currentRow());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void changeSelectedClients(frmResults* screen)
{
    // An enabled Update Details button means a client is being edited.
    if (screen->cmdUpdateRecord()->isEnabled()) {
        ui::MessageBox::show(screen, QStringLiteral("Save or reset the client you are editing first."));
        return;
    }
    const std::vector<int> rows = selectedGridRows(screen);
    if (rows.empty()) {
        ui::MessageBox::show(screen, QStringLiteral("Please select the clients to change."));
        return;
    }
    bool administrator = false;
    // A failure to read the account is reported by runReportingFailures, and no box opens.
    if (!ui::runReportingFailures(screen, [&] {
            data::ConnectionScope connection;
            administrator = data::readCurrentAccount(connection).administrator;
        }))
        return;
    auto* box = new frmMassChange(screen, rows, administrator);
    // A box that failed to load is deleted later, not at once, and never shown.
    if (!box->load()) {
        box->deleteLater();
        return;
    }
    ui::Screens::runModal(box);
}

void changeClients(frmResults* screen, const std::vector<int>& rows, const MassChoice& choice)
{
    QHash<qint64, int> rowOfClient;
    std::vector<data::ShownClient> clients;
    for (const int row : rows) {
        const qint64 id = screen->grid()->textMatrix(row, ResultColumn::ClientId).toLongLong();
        rowOfClient.insert(id, row);
        // The version the row was shown with; the change is checked against it.
        clients.push_back({id, shownVersion(screen, row)});
    }
    while (!clients.empty()) {
        const Outcome outcome = runChange(screen, clients, choice);
        // A failure was already reported by runReportingFailures.
        if (!outcome.ran)
            return;
        if (outcome.result.cancelled) {
            ui::MessageBox::show(screen, QStringLiteral("The change was cancelled; no client was changed."));
            return;
        }
        // The grid is updated before the report, so the user sees the changed rows while reading
        // it.
        showChanged(screen, outcome.result.changed, rowOfClient, choice);
        if (!reportAndAsk(screen, outcome.result, rowOfClient)) {
            // Left as someone else left them: their rows show that, not what was read.
            for (const auto& [clientId, stored] : outcome.result.changedMeanwhile) {
                if (const int row = rowOfClient.value(clientId); row > 0)
                    putStoredRow(screen, row);
            }
            return;
        }
        // Over the changes the user was told about; newer ones are asked about again.
        clients.clear();
        // Each client is sent with the version the last run found stored, so a client changed yet
        // again by then is reported again, not overwritten.
        for (const auto& [clientId, stored] : outcome.result.changedMeanwhile)
            clients.push_back({clientId, stored.version});
    }
}

} // namespace search
