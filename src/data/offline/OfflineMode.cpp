#include "data/offline/OfflineMode.h"

#include "data/engine/Connection.h"
#include "data/engine/ServerLogin.h"

#include <libpq-fe.h>
#include <mutex>

namespace data::offline {
namespace {

// Read by every thread that opens a connection; changed by the window's thread and by
// whichever thread first finds the server gone.
struct ModeState {
    std::mutex mutex;
    QString copyPath;
    QDateTime since; // invalid while online
    OfflineHandler handler;
};

ModeState& mode()
{
    static ModeState s;
    return s;
}

thread_local int serverOnlyDepth = 0;

// Tells the window outside the lock: its handler may ask the mode again.
void tell(const OfflineHandler& handler, bool offline)
{
    if (handler)
        handler(offline);
}

} // namespace

void setLocalCopyForFallback(const QString& copyPath)
{
    std::lock_guard lock(mode().mutex);
    mode().copyPath = copyPath;
}

bool meansServerOutOfReach(DbFailure failure)
{
    switch (failure) {
    case DbFailure::ServerUnreachable:
    case DbFailure::ConnectionLost:
    case DbFailure::Timeout:
        return true;
    default:
        return false;
    }
}

QString localCopyForFallback()
{
    std::lock_guard lock(mode().mutex);
    return mode().copyPath;
}

bool isWorkingOffline()
{
    std::lock_guard lock(mode().mutex);
    return mode().since.isValid();
}

QDateTime offlineSince()
{
    std::lock_guard lock(mode().mutex);
    return mode().since;
}

void enterOfflineMode(const QDateTime& since)
{
    OfflineHandler handler;
    {
        std::lock_guard lock(mode().mutex);
        // Several threads may find the server gone at once; the first one says so.
        if (mode().since.isValid())
            return;
        mode().since = since.toUTC();
        handler = mode().handler;
    }
    tell(handler, true);
}

void leaveOfflineMode()
{
    OfflineHandler handler;
    {
        std::lock_guard lock(mode().mutex);
        if (!mode().since.isValid())
            return;
        mode().since = QDateTime();
        handler = mode().handler;
    }
    tell(handler, false);
}

void setOfflineHandler(OfflineHandler handler)
{
    std::lock_guard lock(mode().mutex);
    mode().handler = std::move(handler);
}

ServerOnlyScope::ServerOnlyScope()
{
    ++serverOnlyDepth;
}

ServerOnlyScope::~ServerOnlyScope()
{
    --serverOnlyDepth;
}

bool threadWantsServerOnly()
{
    return serverOnlyDepth > 0;
}

bool serverAcceptsConnections(int connectTimeoutSeconds)
{
    const std::optional<ServerLogin> login = serverLoginInUse();
    if (!login)
        return false;
    const ConnectionSettings& settings = connectionSettings();
    // A ping asks whether the server takes connections without logging in: it needs
    // no password, and a refused password would otherwise look like a server that is up.
    const QString address =
        serverConnectionString(*login, ServerRole::Primary, connectTimeoutSeconds, serverStatementTimeoutMs(settings));
    return PQping(address.toUtf8().constData()) == PQPING_OK;
}

} // namespace data::offline
