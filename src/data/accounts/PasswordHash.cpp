/*
 * Hashes, checks and generates passwords with libsodium's Argon2 password-hash functions, taking
 * the hashing cost from passwordHashCost. Each entry point first makes sure the library is
 * initialised.
 */
#include "data/accounts/PasswordHash.h"

#include "data/accounts/PasswordHashCost.h"
#include "data/engine/DbError.h"

#include <sodium.h>

namespace data {
namespace {

void ensureSodium()
{
    // sodium_init runs once, on first use. A failure is remembered, so every later call throws as
    // well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DbError(QStringLiteral("The password library could not be initialised."));
}

} // namespace

QString hashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_str writes a NUL-terminated ASCII string into this buffer, which is why
    // Latin-1 decoding keeps it unchanged.
    char hash[crypto_pwhash_STRBYTES] = {};
    const PasswordHashCost cost = passwordHashCost();
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()), cost.operations,
                          cost.memoryBytes) != 0)
        throw DbError(QStringLiteral("Not enough memory to protect the password."));
    return QString::fromLatin1(hash);
}

bool verifyPassword(const QString& storedHash, const QString& password)
{
    ensureSodium();
    const QByteArray hash = storedHash.toLatin1();
    // Empty, overlong or non-Argon2 strings are rejected before they reach the library. The size
    // must leave room for the terminator, and an empty stored hash never matches any password.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES || !hash.startsWith("$argon2"))
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) ==
           0;
}

QString generatePassword()
{
    ensureSodium();
    // The alphabet leaves out the look-alikes l, I, O, 0 and 1. Each of the 16 characters is drawn
    // by randombytes_uniform, which has no modulo bias.
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const auto size = static_cast<uint32_t>(sizeof alphabet - 1);
    QString password;
    for (int i = 0; i < 16; ++i)
        password += QLatin1Char(alphabet[randombytes_uniform(size)]);
    return password;
}

} // namespace data
