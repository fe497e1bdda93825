#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace data {

class ConnectionScope;

// One account as stored: the password column holds a salted hash, never the password.
// A null user name or password stays empty (nullopt) so that it can never match.
struct LoginRow {
    std::optional<QString> userName;
    std::optional<QString> passwordHash;
    QString userType;
};

// Every account, in the database's own order.
std::vector<LoginRow> readLoginRows(const ConnectionScope& open);

// The types of the accounts of the server login the connection uses (none when it is
// no account's), where each person logs in as their own login: the server has checked
// the password, and no stored one is read.
std::vector<QString> readOwnAccountTypes(const ConnectionScope& open);

} // namespace data
