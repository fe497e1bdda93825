#pragma once

#include <QString>
#include <optional>

namespace data {

class ConnectionScope;

// The account logged in (CurrentUser().userName) as stored now.
struct CurrentAccount {
    std::optional<qint64> userId; // nothing when no account has that name (any more)
    bool administrator = false;
};

CurrentAccount readCurrentAccount(const ConnectionScope& open);

} // namespace data
