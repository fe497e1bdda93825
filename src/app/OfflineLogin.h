#pragma once

#include "core/LoginCheck.h"

#include <QString>
#include <optional>

namespace data {
class DbError;
}

namespace app {

// Whether the failure means the server could not be reached (rather than refused).
bool isServerUnreachable(const data::DbError& error);

// On a server data source, after the server accepted the person: names their local
// copy as the place to go on when the server cannot be reached, and keeps what an
// offline login checks against. Nothing on a database file. Needs no open connection.
void keepLoginForOffline(const QString& userName, const QString& password, bool administrator);

// When the server could not be reached at login: the person checked against what their
// copy kept of their last login there. Nothing when this desk keeps no copy for them
// (the failure then stands); a refused pair otherwise, or a match, after which the
// caller goes offline (data::offline::enterOfflineMode) once its window listens.
std::optional<core::LoginResult> checkLoginOffline(const QString& userName, const QString& password);

} // namespace app
