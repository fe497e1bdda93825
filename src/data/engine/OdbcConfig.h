#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace data {

enum class DsnScope { System, User };

// What unixODBC's configuration says about one data source.
struct DataSourceInfo {
    DsnScope scope = DsnScope::System;
    QString driver;   // the driver entry, e.g. "SQLite3"
    QString database; // the Database= entry, where the driver has one
};

// Looks the data source up in the system list first, then the user list.
std::optional<DataSourceInfo> findDataSource(const QString& name);

// Reads one key of a data source's entry in the given scope; empty when absent.
QString readDataSourceKey(DsnScope scope, const QString& name, const QString& key);

// Whether the scope's data-source list has an entry of that name.
bool hasDataSource(DsnScope scope, const QString& name);

struct DataSourceKey {
    QString key;
    QString value;
};

// Adds (or replaces) a data source entry the way an installer does: the entry with its
// driver, then each key. Returns false when the scope's list cannot be written; then
// no half-written entry is left behind.
bool writeDataSource(DsnScope scope, const QString& name, const QString& driver, const QList<DataSourceKey>& keys);

// The driver manager keeps what it read of its files and may miss a change made to
// them within the same second; this makes it read them again.
void rereadDataSources();

} // namespace data
