/*
 * Helps tests aim the program at a PostgreSQL server on a chosen loopback port, and find a port
 * that refuses connections.
 */
#include "support/ServerDataSource.h"

#include "data/engine/Connection.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

void writeTestFile(const QString& path, const QString& text, QIODevice::OpenMode mode)
{
    QFile file(path);
    if (!file.open(mode))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text.toUtf8());
}

void useServerDataSource(const TestDatabase& db, quint16 port)
{
    // The append keeps the driver sections already in the shared file, so that the data source's
    // driver name resolves.
    writeTestFile(QFileInfo(db.systemIniFile()).absolutePath() + QStringLiteral("/odbcinst.ini"),
                  QStringLiteral("\n[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"),
                  QIODevice::Append);
    writeTestFile(db.systemIniFile(),
                  QStringLiteral("[Quorvendale]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%1\n"
                                 "Database=sales\nUsername=sales\n")
                      .arg(port),
                  QIODevice::WriteOnly | QIODevice::Truncate);
    // unixODBC caches what it read, so the rewritten files count only after this reload.
    TestDatabase::reloadOdbcConfiguration();
    data::ConnectionSettings settings;
    // A one-second timeout makes an unreachable server fail quickly.
    settings.connectTimeoutSeconds = 1;
    data::configureConnection(settings);
}

quint16 closedPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // Port zero in the address lets the kernel choose a free port at bind, which getsockname then
    // reads back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("cannot find a free port");
    ::close(probe);
    return ntohs(address.sin_port);
}
