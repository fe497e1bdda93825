/*
 * Runs a saved search straight to the results screen without filling the search screen. It decodes
 * the stored criteria and reads the lookup ids that exist now. It then drops criteria entries
 * whose ids are gone, resolves the rest for today and the current account, and opens the results
 * for the filter built from them. All database reads share one connection, and any failure stops
 * the run before a screen changes.
 */
#include "search/SavedSearchRun.h"

#include "core/Clock.h"
#include "data/accounts/AccountTable.h"
#include "data/accounts/CurrentAccount.h"
#include "data/engine/Connection.h"
#include "data/lists/Lookups.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QMdiSubWindow>

namespace search {
namespace {

QSet<int> idsOf(const std::vector<data::LookupEntry>& entries)
{
    QSet<int> ids;
    for (const data::LookupEntry& entry : entries)
        ids.insert(entry.id);
    return ids;
}

} // namespace

core::KnownEntries readKnownEntries(const data::ConnectionScope& open, const core::SavedCriteria& saved)
{
    core::KnownEntries known{idsOf(data::readStatuses(open)), {}, idsOf(data::readCountries(open)), {}};
    for (const core::PickedEntry& country : saved.countries)
        known.cities.unite(idsOf(data::readCities(open, static_cast<qint16>(country.id))));
    // Account ids are needed only when the owner criterion names another user; the mine case
    // resolves through myAccountId instead.
    if (saved.owner && !saved.owner->mine) {
        for (const data::AccountListing& account : data::readAccounts(open))
            known.accounts.insert(static_cast<int>(account.userId));
    }
    return known;
}

bool runSavedSearch(QWidget* parent, const data::SavedSearch& search)
{
    QString problem;
    core::SavedCriteria saved = core::criteriaFromText(search.criteria.toUtf8(), &problem);
    core::KnownEntries known;
    std::optional<qint64> myAccountId;
    if (!ui::runReportingFailures(parent, [&] {
            data::ConnectionScope connection;
            known = readKnownEntries(connection, saved);
            myAccountId = data::readCurrentAccount(connection).userId;
        }))
        return false;
    QStringList notes = core::dropRemovedEntries(saved, known);
    if (!problem.isEmpty())
        notes.prepend(problem);
    if (!notes.isEmpty())
        ui::MessageBox::show(parent, QStringLiteral("The saved search \"%1\": %2").arg(search.name, notes.join(u'\n')));
    const core::SearchRequest request =
        core::buildSearchRequest(core::resolveCriteria(saved, core::Clock::today(), myAccountId));
    // A non-empty refusal means the request cannot run; the user sees it and no screen is hidden.
    if (!request.refusal.isEmpty()) {
        ui::MessageBox::show(parent, request.refusal);
        return false;
    }
    ui::Screens::hide(ui::Screen::Search);
    ui::Screens::hide(ui::Screen::AddClient);
    // With no filter in the request, a default-constructed filter is passed instead.
    frmResults* results = showResults(request.filter.value_or(data::SearchFilter{}));
    if (!results)
        return false;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(results->parentWidget()))
        frame->showMaximized();
    results->grid()->setFocus();
    return true;
}

} // namespace search
