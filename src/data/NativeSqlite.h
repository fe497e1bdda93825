#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <functional>

namespace data {

// One row as UTF-8 texts; a null value has a null view (data() == nullptr). The
// views are valid only during the visit.
struct Utf8Row {
    const QByteArrayView* cells = nullptr;
    int count = 0;
};

// Streams a statement's rows through the SQLite library itself when the shared
// connection is Qt's native SQLite driver, skipping the per-value conversions of the
// generic path (a large result reads several times faster). Returns false, having
// done nothing, on any other driver. Throws DbError when the statement fails.
bool forEachNativeSqliteRow(const QString& sql, const QVariantList& params,
                            const std::function<void(const Utf8Row&)>& visit);

} // namespace data
