/*
 * Plays a PostgreSQL server on a kernel-picked loopback port. One thread accepts connections until
 * the wake pipe is written. Each client is either left silent, or has its SSL/GSS requests
 * refused, is asked for a clear-text password and gets a fatal error. Clients are handled one at a
 * time on that thread, and their sockets stay open until the destructor. Received passwords are
 * recorded under m_mutex so that passwordsReceived() can read them from the test thread.
 */
#include "support/FakeServer.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Requests a client may send before its start-up message; each is answered "no".
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;

// Loops until all size bytes have arrived; gives false on an error or when the client closes
// first.
bool readExactly(int fd, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::recv(fd, buffer + done, size - done, 0);
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool readInt32(int fd, quint32& value)
{
    char bytes[4];
    if (!readExactly(fd, bytes, 4))
        return false;
    // Converts the big-endian wire value to host order.
    value = ntohl(*reinterpret_cast<const quint32*>(bytes));
    return true;
}

// Stops quietly on a send error; callers don't learn how much reached the client.
void writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t sent =
            ::send(fd, data.constData() + done, static_cast<std::size_t>(data.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += sent;
    }
}

// Type byte, then a big-endian length that counts its own 4 bytes plus the body: an 'R' with a
// 4-byte body has length 8.
QByteArray message(char type, const QByteArray& body)
{
    QByteArray out(1, type);
    const quint32 length = htonl(static_cast<quint32>(body.size() + 4));
    out.append(reinterpret_cast<const char*>(&length), 4);
    return out + body;
}

QByteArray int32(quint32 value)
{
    const quint32 network = htonl(value);
    return QByteArray(reinterpret_cast<const char*>(&network), 4);
}

// Each field is a code letter followed by NUL-ended text, and one more NUL ends the list.
QByteArray fatal(const char* code, const QByteArray& text)
{
    QByteArray body;
    body += "SFATAL";
    body += '\0';
    body += "VFATAL";
    body += '\0';
    body += 'C';
    body += code;
    body += '\0';
    body += 'M';
    body += text;
    body += '\0';
    body += '\0';
    return message('E', body);
}

} // namespace

FakeServer::FakeServer(Behaviour behaviour, const QString& acceptedPassword)
    : m_behaviour(behaviour), m_acceptedPassword(acceptedPassword)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_wake) != 0)
        throw std::runtime_error("cannot listen on the loopback interface");
    // The port read back after binding to port 0, for tests to connect to.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

FakeServer::~FakeServer()
{
    const char stop = 's';
    // The byte wakes serve()'s poll, which returns on a readable pipe; without it join() would
    // wait forever.
    if (::write(m_wake[1], &stop, 1) != 1)
        qWarning("cannot wake the fake server");
    m_thread.join();
    // Closed only after serve() has stopped adding to m_clients, so clients see an open connection
    // until then.
    for (int client : m_clients)
        ::close(client);
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

QStringList FakeServer::passwordsReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_passwords;
}

void FakeServer::serve()
{
    for (;;) {
        pollfd watched[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Returns on a poll error or a wake byte, even if a client is waiting at the same moment.
        if (::poll(watched, 2, -1) < 0 || (watched[1].revents & POLLIN))
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        // A silent server keeps the connection open and never answers.
        if (m_behaviour == Behaviour::AsksForPassword)
            converse(client);
        // Kept in both behaviours, so every accepted socket stays open until destruction.
        m_clients.push_back(client);
    }
}

void FakeServer::converse(int client)
{
    quint32 length = 0;
    quint32 code = 0;
    // The start-up message, after any encryption requests (refused with 'N').
    for (;;) {
        // Each message is a length and a code. A length outside 8..10000 ends the exchange;
        // otherwise the rest is read and ignored, and an 8-byte request has no rest.
        if (!readInt32(client, length) || length < 8 || length > 10000 || !readInt32(client, code))
            return;
        QByteArray rest(static_cast<qsizetype>(length - 8), '\0');
        if (!readExactly(client, rest.data(), static_cast<std::size_t>(rest.size())))
            return;
        // Anything other than an encryption request is taken as the start-up message.
        if (code != kSslRequest && code != kGssRequest)
            break;
        writeAll(client, QByteArray("N"));
    }
    writeAll(client, message('R', int32(3))); // a clear-text password, please
    char type = 0;
    // The reply must be a 'p' message whose length covers its own 4 bytes and at least one more
    // byte.
    if (!readExactly(client, &type, 1) || type != 'p' || !readInt32(client, length) || length < 5 || length > 10000)
        return; // the client had none to give
    // The length counts its own 4 bytes, so length 9 gives a 5-byte body such as "abcd\0".
    QByteArray password(static_cast<qsizetype>(length - 4), '\0');
    if (!readExactly(client, password.data(), static_cast<std::size_t>(password.size())))
        return;
    const QString received = QString::fromUtf8(password.left(password.indexOf('\0')));
    {
        std::lock_guard lock(m_mutex);
        m_passwords << received;
    }
    // Both branches send a fatal error, so no client gets past authentication; the password only
    // picks which error it gets.
    if (received == m_acceptedPassword)
        writeAll(client, fatal("57P03", "the database system is starting up"));
    else
        writeAll(client, fatal("28P01", "password authentication failed for user \"sales\""));
}
