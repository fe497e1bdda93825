/*
 * Pairs the likely duplicates an import stored with the clients they resemble, keeps that list
 * current as clients are merged, and words each pair for display. pairImportedDuplicates walks the
 * plan rows and the stored ids side by side. noteMerge rewrites the list after each merge, and
 * describeImportedDuplicate reads it. An id and its line number are always changed together, so a
 * client that was merged in loses the line it came from.
 */
#include "core/ImportedDuplicates.h"

#include <QHash>
#include <algorithm>

namespace core {
namespace {

bool sameClients(const ImportedDuplicate& a, const ImportedDuplicate& b)
{
    // Pairs compare as unordered: (5, 9) equals (9, 5), so a pair and its reverse count as one.
    return std::minmax(a.newId, a.resembledId) == std::minmax(b.newId, b.resembledId);
}

// A client of a pair that was merged away is the kept client now; the line it came
// from no longer describes it.
void replaceRemoved(qint64& id, int& line, qint64 keptId, qint64 removedId)
{
    if (id != removedId)
        return;
    id = keptId;
    // A zero line makes describeImportedDuplicate name the client by its id alone.
    line = 0;
}

} // namespace

std::vector<ImportedDuplicate> pairImportedDuplicates(const ImportPlan& plan, bool addDuplicates,
                                                      const std::vector<qint64>& storedIds)
{
    std::vector<ImportedDuplicate> pairs;
    // Without the duplicates the rows stored are all unlike anything stored before.
    if (!addDuplicates)
        return pairs;
    QHash<int, qint64> idOfLine;
    // Only rows that were both planned and stored are walked; an import that stopped early gives
    // fewer ids than the plan has rows.
    const std::size_t stored = std::min(plan.clients.size(), storedIds.size());
    for (std::size_t i = 0; i < stored; ++i) {
        const PlannedClient& planned = plan.clients[i];
        // Every stored row is recorded by its line, duplicate or not, so a later row can look up
        // the id of the earlier row it resembles.
        idOfLine.insert(planned.line, storedIds[i]);
        if (!planned.duplicate)
            continue;
        const LikelyDuplicate& duplicate = *planned.duplicate;
        // For a client stored before the import, the owner field is taken as the resembled id and
        // resembledLine stays 0.
        ImportedDuplicate pair{storedIds[i],  planned.line, planned.entries.clientName, duplicate.owner, 0,
                               duplicate.rule};
        if (duplicate.withinFile) {
            // The earlier line was planned, and so stored, before this one.
            pair.resembledId = idOfLine.value(static_cast<int>(duplicate.owner));
            pair.resembledLine = static_cast<int>(duplicate.owner);
            // QHash::value gives 0 for a line that was never recorded, so a pair whose earlier row
            // was not stored is dropped.
            if (pair.resembledId == 0)
                continue;
        }
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

void noteMerge(std::vector<ImportedDuplicate>& pairs, qint64 keptId, qint64 removedId)
{
    std::vector<ImportedDuplicate> left;
    left.reserve(pairs.size());
    // Each pair is taken by value so its ids can be rewritten before the copy is judged.
    for (ImportedDuplicate pair : pairs) {
        replaceRemoved(pair.newId, pair.line, keptId, removedId);
        replaceRemoved(pair.resembledId, pair.resembledLine, keptId, removedId);
        const bool repeated = std::any_of(
            left.begin(), left.end(), [&pair](const ImportedDuplicate& earlier) { return sameClients(earlier, pair); });
        // The merged pair itself ends up naming keptId twice and goes here. For example, after
        // merging 3 into 7, the pairs (7, 3) and (8, 3) become (7, 7), dropped, and (8, 7), kept.
        if (pair.newId != pair.resembledId && !repeated)
            left.push_back(std::move(pair));
    }
    pairs = std::move(left);
}

QString describeImportedDuplicate(const ImportedDuplicate& pair)
{
    // A line of 0 means the client was merged or was stored before the import, so only its id is
    // shown.
    const QString client =
        pair.line > 0 ? QStringLiteral("Line %1 (client %2, %3)").arg(pair.line).arg(pair.newId).arg(pair.clientName)
                      : QStringLiteral("Client %1").arg(pair.newId);
    const QString resembled = pair.resembledLine > 0
                                  ? QStringLiteral("line %1 (client %2)").arg(pair.resembledLine).arg(pair.resembledId)
                                  : QStringLiteral("client %1").arg(pair.resembledId);
    return QStringLiteral("%1: %2 as %3").arg(client, duplicateRuleCaption(pair.rule), resembled);
}

} // namespace core
