#pragma once

#include "data/clients/NewClient.h"

#include <QString>
#include <functional>
#include <vector>

namespace data {

class ConnectionScope;

// What a client import and the duplicate warning read and write in one go.

// The columns that tell whether two clients are likely the same lead.
struct ClientKeyRow {
    qint64 clientId = 0;
    QString clientName;
    QString company;
    QString email;
    QString phone;
};

// Visits every stored client without holding them all.
void forEachClientKey(const ConnectionScope& open, const std::function<void(const ClientKeyRow&)>& visit);

// The stored clients that may share the e-mail (ignoring letter case), the phone digits
// (written with spaces, dashes, brackets, dots, slashes or a plus between) or the
// company and name (ignoring letter case and spaces) of a new client, found through
// indexes; the caller confirms each with its own rules. The database folds letter case
// as the engine does (SQLite: A to Z only). Empty texts look for nothing.
std::vector<ClientKeyRow> findDuplicateCandidates(const ConnectionScope& open, const QString& email,
                                                  const QString& phoneDigits, const QString& company,
                                                  const QString& clientName);

struct CityRow {
    qint16 id = 0;
    QString name;
    qint16 countryId = 0;
};
// Every city of every country.
std::vector<CityRow> readAllCities(const ConnectionScope& open);

// Adds statuses and cities (name, country) in one transaction.
void addStatusesAndCities(const ConnectionScope& open, const QStringList& statuses,
                          const std::vector<std::pair<QString, qint16>>& cities);

// Stores clients[first, first + count) in one transaction: all of them or, when
// anything fails, none. Returns the numbers the database gave them, in their order.
std::vector<qint64> addClients(const ConnectionScope& open, const std::vector<NewClient>& clients, std::size_t first,
                               std::size_t count);

} // namespace data
