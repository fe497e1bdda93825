#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Another program writing the database file: from its own connection and thread it
// takes the write lock at construction and keeps it for the given time, or until
// the guard ends when no time is given.
class HeldWriteLock {
public:
    explicit HeldWriteLock(const QString& databaseFile,
                           std::chrono::milliseconds holdFor = std::chrono::milliseconds::zero());
    ~HeldWriteLock();
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;

private:
    void hold(const QString& databaseFile, std::chrono::milliseconds holdFor);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_locked = false;
    bool m_failed = false;
    bool m_release = false;
    std::thread m_thread;
};
