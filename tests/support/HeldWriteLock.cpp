/*
 * Holds an SQLite write lock from a second connection on its own thread. The constructor starts
 * hold() and waits on m_changed until it reports the lock taken or failed. The destructor sets
 * m_release, wakes the thread and joins it.
 */
#include "support/HeldWriteLock.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

HeldWriteLock::HeldWriteLock(const QString& databaseFile, std::chrono::milliseconds holdFor)
{
    m_thread = std::thread([this, databaseFile, holdFor] { hold(databaseFile, holdFor); });
    std::unique_lock lock(m_mutex);
    // Waits so that the lock is surely held when construction returns; on failure the thread is
    // joined before the exception.
    m_changed.wait(lock, [this] { return m_locked || m_failed; });
    if (m_failed) {
        lock.unlock();
        m_thread.join();
        throw std::runtime_error("the other writer could not take the lock");
    }
}

HeldWriteLock::~HeldWriteLock()
{
    {
        std::lock_guard lock(m_mutex);
        m_release = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void HeldWriteLock::hold(const QString& databaseFile, std::chrono::milliseconds holdFor)
{
    sqlite3* db = nullptr;
    const bool locked = sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &db, SQLITE_OPEN_READWRITE,
                                        nullptr) == SQLITE_OK &&
                        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    {
        std::unique_lock lock(m_mutex);
        m_locked = locked;
        m_failed = !locked;
        m_changed.notify_all();
        if (locked) {
            const auto released = [this] {
                return m_release;
            };
            // Zero means hold until the destructor; otherwise the lock ends after holdFor or at
            // destruction, whichever comes first.
            if (holdFor == std::chrono::milliseconds::zero())
                m_changed.wait(lock, released);
            else
                m_changed.wait_for(lock, holdFor, released);
        }
    }
    // Rolling back ends the transaction and releases the lock with nothing written.
    if (locked)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
