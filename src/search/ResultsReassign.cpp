/*
 * Gives the selected rows' clients a new owner in one call. askOwner reads the accounts and lets
 * the user pick one or "(nobody)". reassignClients then stores the change against the version each
 * row showed, and showNewOwner puts the returned versions and the owner note on those rows. When
 * the store reports a client changed since it was shown, the user chooses overwrite, reload or
 * cancel. Overwrite retries the whole batch with that client's stored version, so each conflicting
 * client is asked about in turn.
 */
#include "search/ResultsReassign.h"

#include "data/accounts/AccountTable.h"
#include "data/clients/ClientUpdates.h"
#include "data/engine/Connection.h"
#include "search/ResultsConflict.h"
#include "search/ResultsGrid.h"
#include "search/ResultsMassChange.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"

#include <QInputDialog>
#include <algorithm>
#include <optional>

namespace search {
namespace {

// chosen stays false when the accounts could not be read or the user backed out; chosen with no
// ownerId means the clients get no owner.
struct OwnerChoice {
    bool chosen = false;
    std::optional<qint64> ownerId;
    QString name;
};

OwnerChoice askOwner(frmResults* screen, std::size_t clients)
{
    std::vector<data::AccountListing> accounts;
    if (!ui::runReportingFailures(screen, [&] {
            data::ConnectionScope connection;
            accounts = data::readAccounts(connection);
        }))
        return {};
    // "(nobody)" comes first and is preselected at index 0; it leaves ownerId and name empty.
    const QString nobody = QStringLiteral("(nobody)");
    QStringList names{nobody};
    for (const data::AccountListing& account : accounts)
        names << account.userName;
    bool ok = false;
    const QString picked = QInputDialog::getItem(screen, QStringLiteral("Reassign"),
                                                 QStringLiteral("New owner of the %1 selected client(s):").arg(clients),
                                                 names, 0, false, &ok);
    if (!ok)
        return {};
    OwnerChoice choice{true, std::nullopt, QString()};
    // Keeps the last account whose user name matches the pick; when "(nobody)" is picked, nothing
    // matches.
    for (const data::AccountListing& account : accounts) {
        if (picked != nobody && account.userName == picked) {
            choice.ownerId = account.userId;
            choice.name = account.userName;
        }
    }
    return choice;
}

void showNewOwner(frmResults* screen, const std::vector<int>& rows, const std::vector<qint64>& versions,
                  const QString& owner)
{
    // versions[i] is taken as the new version of rows[i]'s client, in the order the clients were
    // passed.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        setShownVersion(screen, rows[i], versions[i]);
        screen->grid()->gridModel()->setRowNote(rows[i] - 1, kOwnerNote, owner);
    }
    // The details are refreshed only when the current row is one of those changed.
    const int current = screen->grid()->currentRow();
    if (std::find(rows.begin(), rows.end(), current) != rows.end())
        screen->ShowClientDetails(current, current);
}

} // namespace

void reassignSelectedClients(frmResults* screen)
{
    const std::vector<int> rows = selectedGridRows(screen);
    if (rows.empty())
        return;
    const OwnerChoice owner = askOwner(screen, rows.size());
    if (!owner.chosen)
        return;
    // Each client goes with the version its row showed, which lets the store detect another desk's
    // change.
    std::vector<data::ShownClient> clients;
    for (const int row : rows)
        clients.push_back(
            {screen->grid()->textMatrix(row, ResultColumn::ClientId).toLongLong(), shownVersion(screen, row)});
    for (;;) {
        std::vector<qint64> versions;
        std::optional<data::ClientChangedError> changed;
        // A ClientChangedError is caught inside, so it never reaches the failure report; saved
        // then stays true with changed set, and other failures make saved false.
        const bool saved = ui::runReportingFailures(screen, [&] {
            try {
                versions = data::reassignClients(clients, owner.ownerId);
            } catch (const data::ClientChangedError& error) {
                changed = error;
            }
        });
        if (!changed) {
            if (saved)
                showNewOwner(screen, rows, versions, owner.name);
            return;
        }
        // Maps the conflicting client back to its grid row through its place in clients, which
        // matches its place in rows.
        const auto client = std::find_if(clients.begin(), clients.end(),
                                         [&](const data::ShownClient& c) { return c.clientId == changed->clientId(); });
        const int row = rows[static_cast<std::size_t>(client - clients.begin())];
        switch (askReloadOrOverwrite(screen, changed->stored())) {
        case ChangeChoice::Overwrite:
            // Takes the stored version as the shown one, so the retry passes that client's check;
            // the loop then sends every client again.
            client->shownVersion = changed->stored().version;
            continue;
        case ChangeChoice::Reload:
            // Reload shows the stored client in its row and drops the reassignment for all the
            // clients.
            showStoredClient(screen, row);
            return;
        case ChangeChoice::Cancel:
            return;
        }
    }
}

} // namespace search
