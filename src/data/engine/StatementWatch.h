#pragma once

namespace data {

// Watches one statement on a server link. The server's own statement timeout ends a
// statement that runs too long, but not a server that stopped answering altogether
// (hung, or a machine that is gone while the network still stands): then, a few
// seconds after the statement timeout, the watch cuts the link, the waiting call
// returns with a lost connection, and the window is free again. Statements on a file
// database are not watched. Watches may nest; the outermost one counts.
class StatementWatch {
public:
    StatementWatch();
    ~StatementWatch();
    // The server answered (a row arrived): the wait starts afresh, so a long walk
    // over a large result is not taken for a server that stopped answering.
    void answered();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

private:
    bool m_armed = false;
};

} // namespace data
