#pragma once

#include "data/engine/DbFailure.h"

#include <QString>
#include <stdexcept>

namespace data {

// A failure of the database layer: the driver's own text travels with it so the
// screen that catches it can show the user what went wrong, and its kind says how
// to put that in the program's words.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : DbError(classifyFailure(message), message) {}
    DbError(DbFailure failure, const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message), m_failure(failure)
    {
    }
    const QString& message() const { return m_message; }
    DbFailure failure() const { return m_failure; }

private:
    QString m_message;
    DbFailure m_failure;
};

// A name or identifier that should name an existing row but does not
// (a status renamed elsewhere, a client deleted by another instance, ...).
class MissingRowError : public DbError {
public:
    explicit MissingRowError(const QString& message) : DbError(DbFailure::Other, message) {}
};

} // namespace data
