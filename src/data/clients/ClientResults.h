#pragma once

#include "data/clients/ResultColumnTable.h"
#include "data/clients/SearchFilter.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace data {

class ConnectionScope;

// One client as the results query returns it, joined with its status, city and
// country: the value of each results column (indexed by ResultColumn) as UTF-8 text,
// a null value and a column not read from the database as a null view. Dates and
// times come as stored (ISO text) or, from a driver with date types of its own, as
// ISO text too. Valid only during the visit.
struct ClientResultTexts {
    const QByteArrayView* values = nullptr;
    QByteArrayView operator[](int column) const { return values[column]; }
};

// The statement the results screen runs for a filter, with its bound values, in the
// words of the engine the shared connection last opened (for tests and the benchmark).
// Clients come in the order of their identifiers on every engine. limit, when given, is
// one more condition (the clients the account may see, see ClientVisibility.h), and
// textLookup how text matches are looked up (searchTextLookup() there).
BoundSql clientResultsStatement(const SearchFilter& filter, const BoundSql& limit = {},
                                TextLookup textLookup = TextLookup::InTable);

// Streams the clients that match the filter through the shared connection. Clients
// without a matching status, city or country never appear.
void readClientResults(const ConnectionScope& open, const SearchFilter& filter,
                       const std::function<void(const ClientResultTexts&)>& visit);

// Reads one client as the results query gives it; false, having visited nothing, when
// no such client is stored (or its status, city or country is gone).
bool readClientResult(const ConnectionScope& open, qint64 clientId,
                      const std::function<void(const ClientResultTexts&)>& visit);

// Reads the clients that match a filter on a thread of its own, through a read-only
// connection of its own, so that the window keeps answering while a million rows
// arrive. Every handler runs on that thread.
class ClientResultsStream {
public:
    struct Handlers {
        std::function<void(const ClientResultTexts&)> row;
        // Asked now and then while the engine works between rows.
        std::function<void()> idle;
        // Last of all, once: the empty text when every row was read or the read was
        // cancelled, the driver's text when it failed.
        std::function<void(const QString& failure)> finished;
    };

    // Starts the read when the shared connection (open) reaches a SQLite file through
    // the native driver and the file can be opened a second time, or reaches a server
    // (read from a standby when the data source names one, see below); otherwise
    // returns nothing, having done nothing, and the caller reads through the shared
    // connection.
    //
    // On a server the read connects on its thread. A search after this program's own
    // write goes to the primary until the standby has replayed that write; a standby
    // that is down or cancels the read sends it to the primary, which goes on after
    // the last client already read, so no row comes twice.
    static std::unique_ptr<ClientResultsStream> start(const ConnectionScope& open, const SearchFilter& filter,
                                                      Handlers handlers);

    // Cancels a read still running. A file's read is waited for; a server's is left to
    // end on its own (stopping the statement on a server that does not answer can take
    // long), and calls no handler any more.
    ~ClientResultsStream();
    ClientResultsStream(const ClientResultsStream&) = delete;
    ClientResultsStream& operator=(const ClientResultsStream&) = delete;

    // Stops the read soon. On a file, finished still comes, with the empty text; on a
    // server, no handler is called once this returns.
    void cancel();

private:
    struct Running;
    static std::unique_ptr<ClientResultsStream> startOnServer(const SearchFilter& filter, Handlers handlers);
    explicit ClientResultsStream(std::shared_ptr<Running> running);
    std::shared_ptr<Running> m_running;
};

// Where the last search on a server read its rows (for tests and diagnostics).
struct SearchServer {
    QString port;
    bool standby = false;
};
SearchServer lastSearchServer();

// The long texts of one client; a null column gives the empty text.
struct ClientNotes {
    QString comments;
    QString companyDescription;
};

// No value when no client has that identifier (it was deleted meanwhile, or the text is
// not an identifier).
std::optional<ClientNotes> readClientNotes(const ConnectionScope& open, const QString& clientId);

} // namespace data
