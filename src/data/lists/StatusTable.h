#pragma once

#include <QString>
#include <vector>

namespace data {

// One status with the number of clients that carry it.
struct StatusWithClients {
    qint16 id = 0;
    QString name; // the empty text when the stored name is null
    qint64 clients = 0;
};

// Every status in the order the rows were added, each with its number of clients.
// Clients whose status has no row count nowhere. Needs the shared connection open.
std::vector<StatusWithClients> readStatusesWithClients();

// Adds a status with its name exactly as given; returns the identifier the database
// gave it. Needs the shared connection open.
qint64 addStatus(const QString& name);

// Renames one status; throws MissingRowError when it no longer exists. Needs the
// shared connection open.
void renameStatus(qint16 statusId, const QString& name);

} // namespace data
