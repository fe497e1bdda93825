#pragma once

#include "data/offline/ClientRows.h"

#include <optional>
#include <vector>

namespace data::offline {

// How a client changed both here and on the server comes together, field by field,
// from the row as the copy last had it from the server (base), the copy's row (mine)
// and the server's row now (theirs): a field changed on one side only takes that
// side's value; one changed on both to different values is a conflict for the user.
// The interaction log grows on both sides: the blocks written here go before the
// server's. The row's bookkeeping (its number, version, last change, stamp) is the
// server's.
struct RowMerge {
    RowTexts merged;            // theirs where a conflict waits for the user's answer
    std::vector<int> conflicts; // indexes of clientColumns()
};
RowMerge mergeClientRow(const RowTexts& base, const RowTexts& mine, const RowTexts& theirs);

// The log with the blocks written here (mine's text before base's) put before the
// server's log; nothing when mine does not end with base (the log was rewritten
// rather than added to), which is then a field like any other.
std::optional<QString> mergeLog(const QString& base, const QString& mine, const QString& theirs);

// The columns that differ between two rows, bookkeeping left out: what a write of
// merged over theirs changes.
std::vector<int> changedColumns(const RowTexts& from, const RowTexts& to);

} // namespace data::offline
