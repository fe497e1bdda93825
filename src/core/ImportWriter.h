#pragma once

#include "data/clients/NewClient.h"

#include <QString>
#include <functional>
#include <vector>

namespace core {

// Clients are stored in batches of this many, each batch in one transaction, so a
// cancel or a failure loses at most the batch under way, never part of one.
constexpr std::size_t kImportBatchSize = 2000;

struct ImportOutcome {
    qint64 added = 0;
    bool cancelled = false;
    QString failure; // the database's text when a batch failed
    // The numbers of the stored clients, in the order they were given: the first
    // `added` of them.
    std::vector<qint64> clientIds;
};

// Stores the clients batch by batch, opening the shared connection for each batch.
// After every batch keepGoing hears how many are stored; false stops the import
// there. Failures end the import with the batches before them kept.
ImportOutcome writeClients(const std::vector<data::NewClient>& clients,
                           const std::function<bool(qint64 added)>& keepGoing,
                           std::size_t batchSize = kImportBatchSize);

// The sentence that tells the user how an import ended.
QString describeOutcome(const ImportOutcome& outcome, qint64 planned);

} // namespace core
