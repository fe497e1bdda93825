#pragma once

#include <QString>

namespace data {

// Passwords are kept only as salted slow hashes (Argon2id via libsodium).
QString hashPassword(const QString& password);
// True only when the stored text is a valid hash of exactly this password.
bool verifyPassword(const QString& storedHash, const QString& password);
// A strong random password for a first account.
QString generatePassword();

} // namespace data
