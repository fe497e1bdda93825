#pragma once

#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A link between the program and a real server, on a free loopback port, that goes
// down at a chosen moment as a pulled network cable would: at the program's Nth COMMIT,
// either before the server gets it or right after (so the server commits and the
// program never hears so). From then on every connection through it is cut and new
// ones are closed as soon as they arrive.
class CuttingLink {
public:
    enum class Cut { BeforeCommit, AfterCommit };

    CuttingLink(quint16 serverPort, int commit, Cut when);
    ~CuttingLink();
    CuttingLink(const CuttingLink&) = delete;
    CuttingLink& operator=(const CuttingLink&) = delete;

    quint16 port() const { return m_port; }
    bool hasCut() const { return m_cut; }

private:
    void serve();
    void relay(int client);
    void cutEverything();

    quint16 m_serverPort;
    int m_cutAt;
    Cut m_when;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<int> m_commits{0};
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_relays;
    std::thread m_thread;
};
