#pragma once

#include <QString>

namespace data {

class ConnectionScope;

// Settings that hold for every desk of the database alike, by name. On a server every
// desk may read them and only administrators change them.

// The stored value; fallback when the setting was never stored.
QString readTeamSetting(const ConnectionScope& open, const QString& name, const QString& fallback = {});
// Stores the value in place of any earlier one, in one transaction.
void writeTeamSetting(const ConnectionScope& open, const QString& name, const QString& value);

} // namespace data
