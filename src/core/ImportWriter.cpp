/*
 * Stores imported clients in fixed-size batches and gathers the result into an ImportOutcome: how
 * many were added, their new ids, and whether the import was cancelled or stopped by a database
 * error. Each batch gets its own ConnectionScope and one addClients call. describeOutcome only
 * reads the outcome that writeClients returned.
 */
#include "core/ImportWriter.h"

#include "data/clients/ClientImport.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"

namespace core {

ImportOutcome writeClients(const std::vector<data::NewClient>& clients,
                           const std::function<bool(qint64 added)>& keepGoing, std::size_t batchSize)
{
    ImportOutcome outcome;
    outcome.clientIds.reserve(clients.size());
    for (std::size_t first = 0; first < clients.size(); first += batchSize) {
        try {
            data::ConnectionScope connection;
            // addClients is handed the whole list with the offset and batch size. The numbers it
            // returns are appended in turn, so clientIds stays in the order the clients were
            // given.
            const std::vector<qint64> numbers = data::addClients(connection, clients, first, batchSize);
            outcome.clientIds.insert(outcome.clientIds.end(), numbers.begin(), numbers.end());
        } catch (const data::DbError& error) {
            outcome.failure = error.message();
            return outcome;
        }
        // The last batch may be short: with 4500 clients and batches of 2000, the batch at first =
        // 4000 adds min(2000, 500) = 500.
        outcome.added += static_cast<qint64>(std::min(batchSize, clients.size() - first));
        // A false from keepGoing after the final batch does not mark the import cancelled, because
        // every client was already stored.
        if (!keepGoing(outcome.added) && outcome.added < static_cast<qint64>(clients.size())) {
            outcome.cancelled = true;
            return outcome;
        }
    }
    return outcome;
}

QString describeOutcome(const ImportOutcome& outcome, qint64 planned)
{
    const QString added = QStringLiteral("%1 of %2 clients were added.").arg(outcome.added).arg(planned);
    if (!outcome.failure.isEmpty())
        return QStringLiteral("The import stopped because the database refused a batch; none of that batch "
                              "was kept. ") +
               added + QStringLiteral("\n\n") + outcome.failure;
    if (outcome.cancelled)
        return QStringLiteral("The import was cancelled after a whole batch. ") + added;
    return added;
}

} // namespace core
