#pragma once

#include "data/engine/DbFailure.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace data::offline {

// Whether the program works on the person's local copy because the server cannot be
// reached. While it does, every connection of the program (the window's and long
// work's) opens the copy instead of the server.
//
// A desk on a server data source names its copy once the person has logged in; from
// then on, an open that finds the server unreachable switches to the copy and tells
// the window (once) through the handler, instead of failing.
void setLocalCopyForFallback(const QString& copyPath); // empty: no fallback
// The failures that mean the server is out of reach (rather than refusing or failing
// on its own): only these send the work to the copy.
bool meansServerOutOfReach(DbFailure failure);
QString localCopyForFallback();

bool isWorkingOffline();
QDateTime offlineSince(); // UTC; invalid while online
// Goes offline now (the open failed with the server unreachable), or back online
// (after a successful synchronisation).
void enterOfflineMode(const QDateTime& since);
void leaveOfflineMode();

using OfflineHandler = std::function<void(bool offline)>;
// Called on the thread that noticed the change; the window's handler posts to itself.
void setOfflineHandler(OfflineHandler handler);

// While one lives, the calling thread's opens reach the server even while the program
// works offline, and a server that cannot be reached is a failure as on any other
// desk: the work that brings the copy and the server together (a pull, a
// synchronisation) must never take the copy for the server.
class ServerOnlyScope {
public:
    ServerOnlyScope();
    ~ServerOnlyScope();
    ServerOnlyScope(const ServerOnlyScope&) = delete;
    ServerOnlyScope& operator=(const ServerOnlyScope&) = delete;
};
bool threadWantsServerOnly();

// Whether the data source's server takes connections again, given up on after the
// timeout; nothing is logged in. Slow when the server is gone: call it off the
// window's thread.
bool serverAcceptsConnections(int connectTimeoutSeconds);

} // namespace data::offline
