#pragma once

#include "core/SavedCriteria.h"
#include "data/clients/SavedSearches.h"

class QWidget;

namespace data {
class ConnectionScope;
}

namespace search {

// The statuses, countries and the cities of the saved search's countries that exist now.
core::KnownEntries readKnownEntries(const data::ConnectionScope& open, const core::SavedCriteria& saved);

// Runs a saved search straight to the results screen, its named date ranges worked out
// for today. Entries removed since are left out of it, and the user is told which; a
// search the screen would refuse is refused the same way. Returns whether the results
// screen was opened.
bool runSavedSearch(QWidget* parent, const data::SavedSearch& search);

} // namespace search
