#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace data {

namespace schema {
struct Column;
}

// Adds one row to one of the program's tables and returns the identifier the database
// numbered it with (0 for a table
// without an auto-numbered key). A text longer than its column allows is refused with TooLongError
// before anything is written.
qint64 insertRow(const QString& table, const QStringList& columns, const QVariantList& values);

// A value stored as text (as a history row or a row moved between databases keeps it)
// as the column's own type, for a write that both engines take; none is NULL.
QVariant typedValue(const schema::Column& column, const std::optional<QString>& text);

} // namespace data
