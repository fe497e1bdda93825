#include "data/accounts/PasswordHashCost.h"

#include <sodium.h>

namespace data {

// The tests make and check thousands of accounts' passwords; at the program's cost
// those hashes were a fifth of the suite's processor time. Linked into each test
// program as an object of its own, this definition comes before the program's one in
// qv_password_cost, which is then never taken from that library. The hashes stay
// Argon2id, so every path that makes or checks one runs as in the program.
PasswordHashCost passwordHashCost()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

} // namespace data
