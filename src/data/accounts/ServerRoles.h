#pragma once

#include <QString>

namespace data {

class ConnectionScope;

// On a server where each person logs in as their own server login (see
// data::logsInAsPerson), an account and the login of the same name are kept in step:
// these add, change and remove both at once, through the database's own functions,
// which let only administrators do it. The password never leaves the desk in clear:
// the server gets a SCRAM verifier of it, and the account stores none.

// The SCRAM-SHA-256 verifier of the password, as the server stores it.
QString serverPasswordVerifier(const QString& password);

// Adds the account and its server login; returns the new UserId. Throws DuplicateError
// when the name is taken by another account or by a server login that is no desk's.
qint64 addPerson(const ConnectionScope& open, const QString& userName, const QString& password,
                 const QString& userType);
// Renames the account and its login, changes its type and, when newPassword is not
// empty, gives the login that password (making the login when it went missing).
// Throws MissingRowError when the account no longer exists.
void changePerson(const ConnectionScope& open, qint16 userId, const QString& userName, const QString& newPassword,
                  const QString& userType);
// Removes the account and its login. Throws MissingRowError when it no longer exists.
void removePerson(const ConnectionScope& open, qint16 userId);

// The most a server login's name may hold, in UTF-8 bytes.
constexpr int kServerLoginNameBytes = 63;

} // namespace data
