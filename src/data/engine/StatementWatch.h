#pragma once

#include <thread>

namespace data {

// Watches one statement on a server link. The server's own statement timeout ends a
// statement that runs too long, but not a server that stopped answering altogether
// (hung, or a machine that is gone while the network still stands): then, a few
// seconds after the statement timeout, the watch cuts the link, the waiting call
// returns with a lost connection, and the window is free again. Statements on a file
// database are not watched. Watches may nest; the outermost one counts. Each thread
// watches the statements of its own connection.
class StatementWatch {
public:
    // A commit cut halfway may or may not have been kept by the server, so a commit
    // under way is not cut on request (interruptStatements), only when the server
    // stopped answering.
    enum Kind { Statement, Commit };
    explicit StatementWatch(Kind kind = Statement);
    ~StatementWatch();
    // The server answered (a row arrived): the wait starts afresh, so a long walk
    // over a large result is not taken for a server that stopped answering.
    void answered();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

private:
    bool m_armed = false;
};

// Gives up on the statements of another thread's connection at once: the one it
// waits for now and every later one return with a lost connection, which rolls its
// transaction back. For a user who pressed Cancel while that thread waits for a
// server. Returns false when that thread is committing, which then runs its course.
bool interruptStatements(std::thread::id thread);
// Forgets an interruption of the calling thread (its connection is gone).
void forgetStatementInterruption();

} // namespace data
