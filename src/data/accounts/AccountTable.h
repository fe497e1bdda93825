#pragma once

#include <QString>
#include <vector>

namespace data {

class ConnectionScope;

// One login account as the accounts screen lists it. The password never leaves the
// database: only its hash is stored, and it is not read here.
struct AccountListing {
    qint16 userId = 0;
    QString userName; // the empty text when null
    QString userType; // the empty text when null
    // False when the data source logs each person in as their own server login and
    // the server has no login of the account's name (removed outside the program):
    // the account cannot log in until an administrator gives it a new password.
    bool hasServerLogin = true;
};

// Every account in the order the rows were added.
std::vector<AccountListing> readAccounts(const ConnectionScope& open);

// Where each person logs in as their own server login (data::logsInAsPerson), the
// writes below keep the login of the same name in step (see ServerRoles.h) and store
// no password; elsewhere the account alone holds it, as a salted hash.

// Adds an account; the password is stored as a salted hash. Returns the new UserId.
qint64 addAccount(const ConnectionScope& open, const QString& userName, const QString& password,
                  const QString& userType);

// Changes one account's name and type. A non-empty password replaces the stored one (as
// a new hash); an empty one keeps it. Throws MissingRowError when the account no longer
// exists.
void updateAccount(const ConnectionScope& open, qint16 userId, const QString& userName, const QString& newPassword,
                   const QString& userType);

// Removes one account. Throws MissingRowError when it no longer exists.
void removeAccount(const ConnectionScope& open, qint16 userId);

} // namespace data
