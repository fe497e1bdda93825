#include "data/engine/OdbcConfig.h"

#include <odbcinst.h>

namespace data {
namespace {

// unixODBC keeps one process-wide configuration mode; restore it after every read.
class ConfigModeScope {
public:
    explicit ConfigModeScope(DsnScope scope)
    {
        SQLGetConfigMode(&m_previous);
        SQLSetConfigMode(scope == DsnScope::System ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
    }
    ~ConfigModeScope() { SQLSetConfigMode(m_previous); }
    ConfigModeScope(const ConfigModeScope&) = delete;
    ConfigModeScope& operator=(const ConfigModeScope&) = delete;

private:
    UWORD m_previous = ODBC_BOTH_DSN;
};

} // namespace

bool hasDataSource(DsnScope scope, const QString& name)
{
    ConfigModeScope mode(scope);
    char buffer[4096] = {};
    // With no key given, the call lists the section's keys; a missing section gives nothing.
    // This listing is also the one read that unixODBC does not serve from its cache.
    const int length = SQLGetPrivateProfileString(name.toUtf8().constData(), nullptr, "", buffer,
                                                  static_cast<int>(sizeof buffer), "odbc.ini");
    return length > 0;
}

bool writeDataSource(DsnScope scope, const QString& name, const QString& driver, const QList<DataSourceKey>& keys)
{
    const QByteArray section = name.toUtf8();
    bool written = false;
    {
        ConfigModeScope mode(scope);
        written = SQLWriteDSNToIni(section.constData(), driver.toUtf8().constData());
        for (const DataSourceKey& entry : keys) {
            if (!written)
                break;
            written = SQLWritePrivateProfileString(section.constData(), entry.key.toUtf8().constData(),
                                                   entry.value.toUtf8().constData(), "odbc.ini");
        }
    }
    // A successful write drops unixODBC's cache, so this reads what is really on disk.
    if (written && readDataSourceKey(scope, name, QStringLiteral("Driver")) != driver)
        written = false;
    for (const DataSourceKey& entry : keys) {
        if (written && readDataSourceKey(scope, name, entry.key) != entry.value)
            written = false;
    }
    if (!written) {
        // An entry without its database would be taken as present at the next start.
        ConfigModeScope mode(scope);
        SQLRemoveDSNFromIni(section.constData());
    }
    return written;
}

QString readDataSourceKey(DsnScope scope, const QString& name, const QString& key)
{
    ConfigModeScope mode(scope);
    char buffer[4096] = {};
    SQLGetPrivateProfileString(name.toUtf8().constData(), key.toUtf8().constData(), "", buffer,
                               static_cast<int>(sizeof buffer), "odbc.ini");
    return QString::fromUtf8(buffer);
}

std::optional<DataSourceInfo> findDataSource(const QString& name)
{
    for (DsnScope scope : {DsnScope::System, DsnScope::User}) {
        if (!hasDataSource(scope, name))
            continue;
        DataSourceInfo info;
        info.scope = scope;
        info.driver = readDataSourceKey(scope, name, QStringLiteral("Driver"));
        info.database = readDataSourceKey(scope, name, QStringLiteral("Database"));
        return info;
    }
    return std::nullopt;
}

void rereadDataSources()
{
    // Any write through the driver manager drops what it kept; a section that does not
    // exist, with nothing to write, changes no file.
    for (DsnScope scope : {DsnScope::System, DsnScope::User}) {
        const ConfigModeScope mode(scope);
        if (SQLWritePrivateProfileString("QuorvendaleNoSuchSection", nullptr, nullptr, "odbc.ini"))
            break;
    }
}

} // namespace data
