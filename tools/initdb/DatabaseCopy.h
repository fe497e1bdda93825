#pragma once

#include "SeedRows.h"
#include "data/engine/Dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

struct CopiedTable {
    QString table;
    qint64 rows = 0;
};

struct CopySummary {
    std::vector<CopiedTable> tables; // in the order they were copied
    // Accounts whose stored password was not a salted hash (such a password never
    // lets anyone log in): it is left out rather than spread, and the account needs a
    // new password from an administrator.
    QStringList accountsWithoutPassword;
};

// Moves a single-user database onto a database that holds the current tables, inside
// the caller's transaction on `target`. The target may hold only what
// quorvendale-initdb puts into a new database (the seed countries, cities and
// statuses, and one account); anything else is refused with DbError before a row is
// written. Those rows are then replaced by every row of `source` (a database of the
// current version), each keeping its identifier, and every auto-numbered key is set
// to continue after the largest copied one. A value the target cannot hold (a date
// that is no date, a name longer than its column) is refused with DbError naming its
// table, row and column.
CopySummary copyIntoFreshDatabase(QSqlDatabase& target, const data::Dialect& dialect, QSqlDatabase& source,
                                  const SeedRows& seed);
