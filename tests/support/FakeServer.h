#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A PostgreSQL server stand-in on a free loopback port, for what a real server does
// not do on demand: never answering, or asking for a password and showing which one
// arrived. It speaks only the first steps of the protocol.
class FakeServer {
public:
    enum class Behaviour {
        Silent,          // takes the connection and never says a word
        AsksForPassword, // asks for a clear-text password, then ends the connection
    };
    // With AsksForPassword, any other password than the accepted one is refused as a
    // wrong password; the accepted one is ended with another fatal error.
    explicit FakeServer(Behaviour behaviour, const QString& acceptedPassword = QString());
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    quint16 port() const { return m_port; }
    // The passwords clients sent, in the order they came.
    QStringList passwordsReceived() const;

private:
    void serve();
    void converse(int client);

    Behaviour m_behaviour;
    QString m_acceptedPassword;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::vector<int> m_clients;
    mutable std::mutex m_mutex;
    QStringList m_passwords;
    std::thread m_thread;
};
