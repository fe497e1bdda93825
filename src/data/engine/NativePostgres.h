#pragma once

#include "data/engine/NativeSqlite.h"

#include <QString>
#include <QVariantList>
#include <functional>

namespace data {

// Streams a statement's rows straight from the PostgreSQL client library when the
// shared connection is Qt's native PostgreSQL driver: one row at a time as the
// server sends them, as UTF-8 texts, skipping the per-value conversions of the
// generic path (a large result costs a fraction of the time). The statement's "?"
// marks take the values in order. Returns false, having done nothing, on any other
// driver. Throws DbError when the statement fails.
bool forEachNativePostgresRow(const QString& sql, const QVariantList& params,
                              const std::function<void(const Utf8Row&)>& visit);

// Whether a Qt driver handle is the PostgreSQL client library's connection.
bool isPostgresHandle(const QVariant& handle);

// The statement with its "?" marks numbered as PostgreSQL writes them ($1, $2, ...);
// marks inside quoted texts and names stay as they are.
QString numberedPlaceholders(const QString& sql);

} // namespace data
