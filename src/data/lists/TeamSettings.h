#pragma once

#include <QString>

namespace data {

class ConnectionScope;

// Settings that hold for the whole team, kept in the database (table TeamSettings):
// every desk reads them, only administrators change them.

// The stored value; fallback when the setting was never stored.
QString readTeamSetting(const ConnectionScope& open, const QString& name, const QString& fallback = {});

// Stores the value in one transaction. Refused with the program's own message, nothing
// changed, when the account logged in is no administrator; on a server, also when the
// server's login is not an administrator's account (the server would refuse it).
void writeTeamSetting(const ConnectionScope& open, const QString& name, const QString& value);

} // namespace data
