#pragma once

#include "core/ImportPlan.h"

#include <QString>
#include <vector>

namespace core {

// A likely duplicate that an import stored anyway, paired with the client it
// resembles, so that the two can be merged afterwards.
struct ImportedDuplicate {
    qint64 newId = 0;
    int line = 0; // of the file the new client came from; 0 once it was merged
    QString clientName;
    qint64 resembledId = 0;
    // The line of the file the resembled client came from; 0 for a client stored
    // before the import (and once it was merged).
    int resembledLine = 0;
    DuplicateRule rule = DuplicateRule::Email;
};

// The likely duplicates among the clients an import stored, each with the client it
// resembles. storedIds are the numbers of the rows clientsToWrite(plan, addDuplicates,
// …) gave, in their order; fewer of them (an import stopped early) pair only the rows
// that were stored. None when the duplicates were skipped.
std::vector<ImportedDuplicate> pairImportedDuplicates(const ImportPlan& plan, bool addDuplicates,
                                                      const std::vector<qint64>& storedIds);

// Brings the pairs up to date after keptId and removedId became one client: their own
// pair goes, the others name the kept client instead of the removed one, and a pair
// that now names one client twice, or repeats an earlier pair, goes too.
void noteMerge(std::vector<ImportedDuplicate>& pairs, qint64 keptId, qint64 removedId);

// One line of the list of pairs.
QString describeImportedDuplicate(const ImportedDuplicate& pair);

} // namespace core
