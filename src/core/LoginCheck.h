#pragma once

#include "data/accounts/LoginData.h"

#include <QString>
#include <vector>

namespace core {

struct LoginResult {
    bool matched = false;
    // Off when any matching account is a "Normal User".
    bool toolsEnabled = true;
};

// Compares the typed pair with every account; user names must be equal exactly
// (letter case counts, nothing is trimmed) and the password must verify against the
// stored hash. A failed attempt costs the same work whether or not the name exists.
LoginResult matchLogin(const std::vector<data::LoginRow>& rows, const QString& userName, const QString& password);

// Reads the accounts with the shared connection, which must be closed on entry and is
// closed again on return; a failure of the database layer throws DbError. Where each
// person logs in as their own server login, the server checks the pair instead, and
// the connection goes on as that person after a match.
LoginResult checkLogin(const QString& userName, const QString& password);

} // namespace core
