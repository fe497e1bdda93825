#pragma once

#include "data/engine/Dialect.h"

#include <QStringList>

namespace data::schema {

// On a server, every write of a client row (and of a deleted client's kept row) stamps
// it with the number of the transaction that wrote it, so that a desk's local copy can
// ask for what was written since its last pull: everything stamped at or after the
// oldest transaction that was still running when that pull read. The desks record the
// changes they brought from offline in SyncApplied, each reading and adding only its
// own rows. The statements replace whatever an earlier run made. Empty for a database
// file, whose rows keep the stamp 0.
QStringList syncStampStatements(const Dialect& dialect);

} // namespace data::schema
