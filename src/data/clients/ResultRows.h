#pragma once

#include "data/clients/ClientResults.h"

#include <functional>

namespace data {

class PostgresReader;

// The pieces of the results query that the readers of whole results and of windows of
// them share, so that both give the same columns from the same joins.

// "SELECT <results columns> FROM <ClientDetails and its joins>", without a condition.
const QString& selectFromJoins();
// The same with the clients read from the given source, named ClientDetails (see
// SearchParts), its values first.
BoundSql selectFromJoins(const BoundSql& clients);

// Runs a results statement through the shared connection.
void readResultRows(const BoundSql& statement, const std::function<void(const ClientResultTexts&)>& visit);

// The same through a server connection of its own.
void readResultRows(PostgresReader& reader, const BoundSql& statement,
                    const std::function<void(const ClientResultTexts&)>& visit, const std::function<bool()>& keepGoing);

} // namespace data
