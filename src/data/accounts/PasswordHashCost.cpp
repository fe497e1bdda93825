/*
 * Supplies libsodium's interactive Argon2id limits as the program's password-hashing cost.
 */
#include "data/accounts/PasswordHashCost.h"

#include <sodium.h>

namespace data {

PasswordHashCost passwordHashCost()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

} // namespace data
