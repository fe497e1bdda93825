#pragma once

#include "data/engine/DbError.h"

namespace data {

// A text longer than its column holds; raised before anything is written, so the
// same limits hold whichever engine is behind the data source.
class TooLongError : public DbError {
public:
    using DbError::DbError;
};

// A row the database refused because another row already has the same name (a city
// of the same country, a status, a user name), also when another user added it a
// moment earlier.
class DuplicateError : public DbError {
public:
    using DbError::DbError;
};

// A write the engine refused because another user's transaction touched the same rows
// at the same moment (a serialization failure or deadlock on a server, a stale
// snapshot on a file). Nothing of it was kept, and running it again normally succeeds;
// runTransaction does so by itself.
class ConcurrentWriteError : public DbError {
public:
    explicit ConcurrentWriteError(const QString& message) : DbError(DbFailure::Busy, message) {}
};

} // namespace data
