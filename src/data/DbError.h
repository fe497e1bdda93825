#pragma once

#include <QString>
#include <stdexcept>

namespace data {

// A failure of the database layer: the driver's own text travels with it so the
// screen that catches it can show the user what went wrong.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A name or identifier that should name an existing row but does not
// (a status renamed elsewhere, a client deleted by another instance, ...).
class MissingRowError : public DbError {
public:
    using DbError::DbError;
};

} // namespace data
