#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace data {

// One account as stored: the password column holds a salted hash, never the password.
// A null user name or password stays empty (nullopt) so that it can never match.
struct LoginRow {
    std::optional<QString> userName;
    std::optional<QString> passwordHash;
    QString userType;
};

// Every account, in the database's own order; the shared connection must be open.
std::vector<LoginRow> readLoginRows();

} // namespace data
