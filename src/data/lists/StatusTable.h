#pragma once

#include <QString>
#include <vector>

namespace data {

class ConnectionScope;

// One status with the number of clients that carry it.
struct StatusWithClients {
    qint16 id = 0;
    QString name; // the empty text when the stored name is null
    qint64 clients = 0;
};

// Every status in the order the rows were added, each with its number of clients.
// Clients whose status has no row count nowhere.
std::vector<StatusWithClients> readStatusesWithClients(const ConnectionScope& open);

// Adds a status with its name exactly as given; returns the identifier the database
// gave it.
qint64 addStatus(const ConnectionScope& open, const QString& name);

// Renames one status; throws MissingRowError when it no longer exists.
void renameStatus(const ConnectionScope& open, qint16 statusId, const QString& name);

} // namespace data
