#pragma once

#include <QString>

namespace core {

// The blocks of two interaction logs in one log, newest first by the date and time
// stamped on each block, as if both clients had always been one. Each log keeps its
// own order. Text that is no stamped block (typed before blocks were stamped) stays
// with the block above it, or, on top of its log, with the block below it; a log
// without any stamp goes below the other. At equal times the first log's block
// comes first. One empty line stands between blocks, as prependBlock leaves it.
QString interleaveLogs(const QString& first, const QString& second);

} // namespace core
