/*
 * Relays TCP traffic between loopback clients and a server port, parsing the client's PostgreSQL
 * messages to count commits and cut every link at the chosen one. A listener thread runs serve(),
 * which accepts connections and starts one relay() thread for each. Relays register their sockets
 * in m_sockets under m_mutex so that cutEverything() can shut them all down at once. m_commits is
 * shared by all connections, and m_cut, once set, ends every relay loop and makes serve() close
 * new clients.
 */
#include "support/CuttingLink.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Loops because send may take only part of the buffer; MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE.
bool sendAll(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t sent = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads a big-endian 32-bit length; memcpy avoids an unaligned load from the byte buffer.
quint32 int32At(const char* bytes)
{
    quint32 value = 0;
    std::memcpy(&value, bytes, 4);
    return ntohl(value);
}

// A simple query ('Q') or a statement parsed for later ('P') that commits.
bool commits(char type, const char* body, std::size_t size)
{
    // For 'P' the body starts with the statement name ended by a NUL, so "s1\0COMMIT" leaves
    // "COMMIT"; an unnamed statement's NUL comes first.
    QByteArray text(body, static_cast<qsizetype>(size));
    if (type == 'P')
        text = text.mid(text.indexOf('\0') + 1); // after the statement's name
    else if (type != 'Q')
        return false;
    // Case-insensitive prefix match, so "COMMIT", " commit;" and "commit and chain" all count.
    return text.trimmed().toLower().startsWith("commit");
}

// Gives a socket connected to the server's loopback port, or -1 when the connection fails.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

CuttingLink::CuttingLink(quint16 serverPort, int commit, Cut when)
    : m_serverPort(serverPort), m_cutAt(commit), m_when(when)
{
    // The address's port is zero from its initialiser, so the kernel picks a free port;
    // getsockname reads it back for m_port.
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_wake) != 0)
        qFatal("the cutting link cannot listen");
    m_port = ntohs(address.sin_port);
    // Started last, so serve() begins with a listening socket and a ready wake pipe.
    m_thread = std::thread([this] { serve(); });
}

CuttingLink::~CuttingLink()
{
    // Set before the pipe write, so serve() finds it as soon as poll returns.
    m_stopping = true;
    [[maybe_unused]] const ssize_t woken = ::write(m_wake[1], "x", 1);
    // Once serve() is joined, no new relay thread can be added while m_relays is walked below.
    m_thread.join();
    // Shuts down every relayed socket, so each relay's blocking poll returns and its thread can be
    // joined.
    cutEverything();
    for (std::thread& relay : m_relays)
        relay.join();
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        ::close(fd);
}

void CuttingLink::serve()
{
    for (;;) {
        pollfd watched[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // The wake byte is never read, so poll keeps returning and serve() leaves on the first
        // check after m_stopping is set.
        if (::poll(watched, 2, -1) < 0 || m_stopping)
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        // After a cut, new connections are closed at once, as on a dead link.
        if (m_cut) {
            ::close(client);
            continue;
        }
        const std::lock_guard lock(m_mutex);
        m_relays.emplace_back([this, client] { relay(client); });
    }
}

void CuttingLink::relay(int client)
{
    // If the server can't be reached, only the client is registered, the loop is skipped and the
    // client is closed.
    const int server = connectTo(m_serverPort);
    {
        const std::lock_guard lock(m_mutex);
        m_sockets.push_back(client);
        if (server >= 0)
            m_sockets.push_back(server);
    }
    QByteArray pending; // from the program, not yet passed on whole
    bool startingUp = true;
    bool cutAtSync = false; // a commit in the extended protocol runs at the next Sync
    char buffer[16384];
    while (server >= 0 && !m_cut) {
        pollfd watched[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0)
            break;
        if (watched[1].revents != 0) {
            const ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
            if (got <= 0 || !sendAll(client, buffer, static_cast<std::size_t>(got)))
                break;
        }
        if (watched[0].revents == 0)
            continue;
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        pending.append(buffer, got);
        // Whole messages only: the start-up ones carry no type byte, the rest do.
        bool cut = false;
        while (!cut) {
            // Start-up messages begin with a 4-byte length; later ones begin with a type byte and
            // then the length.
            const qsizetype header = startingUp ? 4 : 5;
            if (pending.size() < header)
                break;
            // The length counts itself but not the type byte: a 'Q' with length 13 makes size 14.
            const qsizetype size = (startingUp ? 0 : 1) + int32At(pending.constData() + header - 4);
            if (pending.size() < size)
                break;
            const char type = startingUp ? '\0' : pending.at(0);
            // Thanks to short-circuiting, m_commits is incremented only for commit messages. It is
            // shared by all connections, so the Nth commit is counted over the whole test.
            const bool commitHere = !startingUp &&
                                    commits(type, pending.constData() + 5, static_cast<std::size_t>(size - 5)) &&
                                    ++m_commits == m_cutAt;
            // BeforeCommit drops the commit unsent, and any later messages still in pending are
            // never forwarded.
            if (commitHere && m_when == Cut::BeforeCommit) {
                cut = true;
                break;
            }
            // A parsed commit runs only at the following Sync ('S'), so the cut waits for that
            // message.
            cutAtSync = cutAtSync || (commitHere && type == 'P');
            sendAll(server, pending.constData(), static_cast<std::size_t>(size));
            // The server reads the commit before it sees the link end, and commits.
            cut = (commitHere && type == 'Q') || (cutAtSync && type == 'S');
            // An SSL or GSS request (8 bytes) comes before the real start-up message.
            if (startingUp && size != 8)
                startingUp = false;
            // Bytes of a partial message stay in pending until the next recv completes it.
            pending.remove(0, size);
        }
        // The inner loop stops right after the cutting message, so nothing behind it in pending
        // reaches the server.
        if (cut) {
            cutEverything();
            break;
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        // Removed under the lock, so cutEverything() no longer shuts down these descriptors once
        // they are closed below.
        std::erase(m_sockets, client);
        std::erase(m_sockets, server);
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    // Only the write side to the server is shut, so the server reads end-of-stream after the last
    // forwarded message.
    if (server >= 0) {
        ::shutdown(server, SHUT_WR);
        ::close(server);
    }
}

void CuttingLink::cutEverything()
{
    // m_cut is set before the sockets are shut, so relays woken by the shutdown find it and leave
    // their loops; any thread may call this.
    m_cut = true;
    const std::lock_guard lock(m_mutex);
    for (int fd : m_sockets)
        ::shutdown(fd, SHUT_RDWR);
}
