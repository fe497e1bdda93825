#include "data/engine/StatementWatch.h"

#include "data/engine/Connection.h"
#include "data/engine/NativePostgres.h"

#include <QSqlDriver>
#include <QVariant>
#include <chrono>
#include <condition_variable>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <thread>

namespace data {
namespace {

using Clock = std::chrono::steady_clock;

// One thread for the whole program, started with the first watched statement; it
// watches the outermost statement of every thread that has one under way.
class Watchdog {
public:
    static Watchdog& instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    void arm(int socket, Clock::time_point deadline, StatementWatch::Kind kind)
    {
        {
            std::lock_guard lock(m_mutex);
            const auto thread = std::this_thread::get_id();
            // Nothing of a commit was sent yet: cutting it now keeps nothing.
            if (m_interrupted.count(thread)) {
                ::shutdown(socket, SHUT_RDWR);
                return;
            }
            m_watches[thread] = {socket, deadline, kind};
            if (!m_thread.joinable())
                m_thread = std::thread([this] { watch(); });
        }
        m_changed.notify_all();
    }

    void extend(Clock::time_point deadline)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_watches.find(std::this_thread::get_id());
        if (found != m_watches.end())
            found->second.deadline = deadline;
    }

    void disarm()
    {
        {
            std::lock_guard lock(m_mutex);
            m_watches.erase(std::this_thread::get_id());
        }
        m_changed.notify_all();
    }

    bool interrupt(std::thread::id thread)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_watches.find(thread);
        if (found != m_watches.end() && found->second.kind == StatementWatch::Commit)
            return false;
        m_interrupted.insert(thread);
        if (found != m_watches.end()) {
            ::shutdown(found->second.socket, SHUT_RDWR);
            m_watches.erase(found);
        }
        return true;
    }

    void forgetInterruption()
    {
        std::lock_guard lock(m_mutex);
        m_interrupted.erase(std::this_thread::get_id());
    }

    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct Watch {
        int socket = -1;
        Clock::time_point deadline;
        StatementWatch::Kind kind = StatementWatch::Statement;
    };

    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_watches.empty()) {
                m_changed.wait(lock);
                continue;
            }
            auto first = m_watches.begin();
            for (auto it = m_watches.begin(); it != m_watches.end(); ++it)
                if (it->second.deadline < first->second.deadline)
                    first = it;
            if (Clock::now() < first->second.deadline) {
                m_changed.wait_until(lock, first->second.deadline);
                continue;
            }
            // Both directions: libpq's pending read returns at once with the link broken.
            ::shutdown(first->second.socket, SHUT_RDWR);
            m_watches.erase(first);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    std::map<std::thread::id, Watch> m_watches;
    std::set<std::thread::id> m_interrupted;
    bool m_stopping = false;
};

int& nesting()
{
    thread_local int depth = 0;
    return depth;
}

// The socket of the shared connection when it is a link to a PostgreSQL server.
int serverSocket()
{
    if (!isConnectionOpen())
        return -1;
    const QVariant handle = sharedDatabase().driver()->handle();
    if (!handle.isValid() || !isPostgresHandle(handle))
        return -1;
    auto* connection = *static_cast<PGconn* const*>(handle.constData());
    return connection ? PQsocket(connection) : -1;
}

Clock::time_point deadlineFromNow()
{
    // The promised limit itself: the server's own timeout, with its clear message, is
    // set a little shorter (serverStatementTimeoutMs), so it comes first when it can.
    return Clock::now() + std::chrono::seconds(connectionSettings().statementTimeoutSeconds);
}

} // namespace

StatementWatch::StatementWatch(Kind kind)
{
    if (nesting()++ > 0)
        return;
    const int socket = serverSocket();
    if (socket < 0)
        return;
    Watchdog::instance().arm(socket, deadlineFromNow(), kind);
    m_armed = true;
}

void StatementWatch::answered()
{
    if (m_armed)
        Watchdog::instance().extend(deadlineFromNow());
}

StatementWatch::~StatementWatch()
{
    --nesting();
    if (m_armed)
        Watchdog::instance().disarm();
}

bool interruptStatements(std::thread::id thread)
{
    return Watchdog::instance().interrupt(thread);
}

void forgetStatementInterruption()
{
    Watchdog::instance().forgetInterruption();
}

} // namespace data
