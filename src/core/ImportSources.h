#pragma once

#include "core/DuplicateRules.h"
#include "core/ImportPlan.h"

namespace core {

// What a client import checks its rows against, read from the database. Each opens
// and closes the shared connection itself, so it must be closed on entry.

// Statuses, countries and cities; the defaults are those the add-client screen
// starts with (status 1, Bangalore in India) or, without them, the first entries.
ImportLookups loadImportLookups();

// Every stored client's duplicate keys, owned by its client ID.
DuplicateIndex loadStoredClients();

// Adds the statuses and cities the plan needs, all or none.
void addNewEntries(const ImportPlan& plan);

} // namespace core
