#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace data {

// Databases made before names had to be unique may hold a city (of one country, in any
// letter case), a status or a user name more than once. Each later row of such a
// repeat gets a number after its name ("Mumbai (2)"), one that no other row has and
// that fits the column, so the unique indexes can be made without losing a row; rows
// keep their keys, so whatever refers to them still does. Returns one sentence per
// renamed row, for the administrator. Runs inside the caller's transaction; throws
// DbError.
QStringList renameRepeatedNames(QSqlDatabase& db);

} // namespace data
