#pragma once

#include <cstddef>

namespace data {

// How much work and memory one password hash takes (Argon2id's limits). The program's
// definition is libsodium's interactive level, in a library of its own
// (qv_password_cost); a program made only to exercise the rest may link a cheaper one
// in its place, since each hash records the limits it was made with and is checked by
// them.
struct PasswordHashCost {
    unsigned long long operations;
    std::size_t memoryBytes;
};

PasswordHashCost passwordHashCost();

} // namespace data
