#include "data/engine/StatementWatch.h"

#include "data/engine/Connection.h"
#include "data/engine/NativePostgres.h"

#include <QSqlDriver>
#include <QVariant>
#include <chrono>
#include <condition_variable>
#include <libpq-fe.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace data {
namespace {

using Clock = std::chrono::steady_clock;

// One thread for the whole program, started with the first watched statement.
class Watchdog {
public:
    static Watchdog& instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    void arm(int socket, Clock::time_point deadline)
    {
        {
            std::lock_guard lock(m_mutex);
            m_socket = socket;
            m_deadline = deadline;
            m_armed = true;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { watch(); });
        }
        m_changed.notify_all();
    }

    void extend(Clock::time_point deadline)
    {
        std::lock_guard lock(m_mutex);
        m_deadline = deadline;
    }

    void disarm()
    {
        {
            std::lock_guard lock(m_mutex);
            m_armed = false;
        }
        m_changed.notify_all();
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
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (!m_armed) {
                m_changed.wait(lock);
                continue;
            }
            if (Clock::now() < m_deadline) {
                m_changed.wait_until(lock, m_deadline);
                continue;
            }
            // Both directions: libpq's pending read returns at once with the link broken.
            ::shutdown(m_socket, SHUT_RDWR);
            m_armed = false;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    int m_socket = -1;
    Clock::time_point m_deadline;
    bool m_armed = false;
    bool m_stopping = false;
};

int& nesting()
{
    static int depth = 0;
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
    const int limit = connectionSettings().statementTimeoutSeconds;
    // The server's own timeout, with its clear message, comes first when it can.
    const auto grace = std::chrono::seconds(std::min(limit, 5));
    return Clock::now() + std::chrono::seconds(limit) + grace;
}

} // namespace

StatementWatch::StatementWatch()
{
    if (nesting()++ > 0)
        return;
    const int socket = serverSocket();
    if (socket < 0)
        return;
    Watchdog::instance().arm(socket, deadlineFromNow());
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

} // namespace data
