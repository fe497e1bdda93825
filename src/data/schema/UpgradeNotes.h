#pragma once

#include "data/engine/Dialect.h"

#include <QSqlDatabase>
#include <QStringList>

namespace data {

// What an upgrade changed in the rows themselves (names it numbered to make them
// unique), kept in the database until an administrator has been told.

// Adds the notes, inside the upgrade's transaction. Throws DbError.
void keepUpgradeNotes(QSqlDatabase& db, const Dialect& dialect, const QStringList& notes);

// The notes kept, oldest first, forgotten as they are read, inside the caller's
// transaction: each is told once. Throws DbError.
QStringList takeUpgradeNotes(QSqlDatabase& db, const Dialect& dialect);

// The same through the shared connection, which it opens itself. Empty also when the
// notes cannot be read now; they are then kept for the next time.
QStringList takeUpgradeNotes();

} // namespace data
