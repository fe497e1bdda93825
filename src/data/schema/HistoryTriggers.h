#pragma once

#include "data/engine/Dialect.h"

#include <QStringList>

namespace data::schema {

// The database itself records every change to a client's fields in ClientHistory, in
// the same transaction as the change, whoever makes it and however (a screen, an
// import, a mass update by hand): one row per changed field with the value before and
// after, who and when.

// The columns of ClientDetails the history follows: every column of the schema's
// list but the key, the interaction log (Comments, which keeps its own stamped
// blocks and only grows) and the bookkeeping of the last change (RowVersion,
// ChangedBy, ChangedAt, LastModifiedOn, and SyncStamp, which the server sets). A column added to the list later is
// followed as soon as the triggers are made again.
QStringList historyColumns();

// Drops and makes the triggers (and, on a server, their function) from the list
// above. A later upgrade step that adds a column to ClientDetails runs them again.
// On a database file, the triggers stand still while pausedWhile (a condition, when
// given) holds: a desk's local copy takes in the server's rows so, which are no
// change made there.
QStringList historyTriggerStatements(const Dialect& dialect, const QString& pausedWhile = {});

// Who made a change, as a SQL expression with one "?" for the name the program logged
// in with: on a server, the person's own login when it names an account (a desk that
// logs in as itself cannot pass as another), else the name given; on a file, that name.
QString personExpression(const Dialect& dialect);

// The time of a change as the database's clock tells it, in the stamp format of
// ClientDetails.ChangedAt (UTC, ISO 8601 with its zone).
QString nowStampExpression(const Dialect& dialect);

// Copying a whole database brings its history along: the triggers are paused for it,
// so that the copied clients do not count as new changes. Empty where not needed.
QStringList pauseHistoryStatements(const Dialect& dialect);
QStringList resumeHistoryStatements(const Dialect& dialect);

} // namespace data::schema
