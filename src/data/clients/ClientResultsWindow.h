#pragma once

#include "data/clients/ClientResults.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace data {

class ConnectionScope;
class PostgresReader;

// Results too large to hold on the desk are read a window at a time, in an order the
// server keeps: one results column (ascending or descending), the client's identifier
// breaking ties. A null value comes after every other ascending and before them
// descending, as the server's indexes hold them.
struct ResultsOrder {
    int column = ResultColumn::ClientId;
    bool descending = false;
};

// Whether the server can order the results by the column (it is read from the database).
bool canOrderResultsBy(int column);

// Where a client stands in an order: its value in the order's column as stored (no
// value for a null) and its identifier. A window read after a key starts right after
// that client, wherever the clients before it went meanwhile.
struct ResultsKey {
    std::optional<QByteArray> value;
    qint64 clientId = 0;
};
ResultsKey resultsKeyOf(const ResultsOrder& order, const ClientResultTexts& row);

// The server's own guess of how many clients match, from its planner statistics (no
// row is read); nothing on a file, which reads whole results quickly anyway.
std::optional<qint64> estimateClientResults(const ConnectionScope& open, const SearchFilter& filter);

// How many clients match, counted through the shared connection.
qint64 countClientResults(const ConnectionScope& open, const SearchFilter& filter);

// Reads at most count clients in the order through the shared connection: those right
// after the key when one is given, else from position skip on (0 being the first).
// Returns how many were visited.
int readClientResultsWindow(const ConnectionScope& open, const SearchFilter& filter, const ResultsOrder& order,
                            const std::optional<ResultsKey>& after, qint64 skip, int count,
                            const std::function<void(const ClientResultTexts&)>& visit);

// The statement that reads a window from a position on, in the words of the engine the
// shared connection last opened (for the benchmark's reference).
BoundSql clientResultsWindowStatement(const SearchFilter& filter, const ResultsOrder& order, qint64 skip, int count);

// Counts the matching clients on a thread of its own, through a server connection of
// its own; the handler runs on that thread, once, unless the count was dropped first.
class ClientResultsCount {
public:
    // Nothing when the data source is no server's.
    static std::unique_ptr<ClientResultsCount> start(const ConnectionScope& open, const SearchFilter& filter,
                                                     std::function<void(qint64 clients)> counted);
    // Stops the count on the server soon; the handler is not called once this returns.
    ~ClientResultsCount();
    ClientResultsCount(const ClientResultsCount&) = delete;
    ClientResultsCount& operator=(const ClientResultsCount&) = delete;

private:
    struct Running;
    explicit ClientResultsCount(std::shared_ptr<Running> running);
    std::shared_ptr<Running> m_running;
};

// A whole result read window after window on a server connection of its own (an
// export on a thread of its own); use it on one thread at a time.
class ClientResultsPages {
public:
    // Connects on the calling thread, which must be the one that opened the shared
    // connection; nothing when the data source gives no connection of one's own.
    // Throws DbError.
    static std::unique_ptr<ClientResultsPages> open(const ConnectionScope& open, const SearchFilter& filter,
                                                    const ResultsOrder& order);
    ~ClientResultsPages();
    ClientResultsPages(const ClientResultsPages&) = delete;
    ClientResultsPages& operator=(const ClientResultsPages&) = delete;

    // The next clients, at most count; 0 once every client was read. Throws DbError.
    int next(int count, const std::function<void(const ClientResultTexts&)>& visit);
    // The next clients are the first again.
    void restart();

private:
    ClientResultsPages(std::unique_ptr<PostgresReader> reader, SearchParts matching, const ResultsOrder& order);
    std::unique_ptr<PostgresReader> m_reader;
    SearchParts m_matching;
    ResultsOrder m_order;
    std::optional<ResultsKey> m_last;
};

} // namespace data
