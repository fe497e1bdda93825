/*
 * Turns a PostgreSQL data source's ODBC keys into a ServerLogin, then builds libpq connection text
 * from it. That text is either ';'-separated options for Qt's driver or a full space-separated
 * connection string. Both forms share connectOptionList, so timeouts, keepalives, SSL and server
 * choice always agree. Values are single-quoted so spaces and quotes survive.
 */
#include "data/engine/ServerLogin.h"

#include <QStringList>

namespace data {
namespace {

// The first of the key's spellings the data source has.
QString readKey(DsnScope scope, const QString& name, std::initializer_list<const char*> spellings)
{
    // Spellings are tried in the order given; a value that is only whitespace counts as absent.
    for (const char* key : spellings) {
        const QString value = readDataSourceKey(scope, name, QString::fromLatin1(key)).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// A libpq option value in single quotes, so spaces and quotes inside it stay part of it.
QString quoted(const QString& value)
{
    QString escaped = value;
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again: it's becomes 'it\'s'.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

// The PostgreSQL ODBC driver takes extra libpq options as "pqopt={key=value ...}".
QString unwrapBraces(const QString& value)
{
    // Braces are stripped only when both are present: "{a=1 b=2}" becomes "a=1 b=2".
    if (value.startsWith(u'{') && value.endsWith(u'}'))
        return value.mid(1, value.size() - 2).trimmed();
    return value;
}

} // namespace

ServerLogin readServerLogin(DsnScope scope, const QString& dataSourceName)
{
    ServerLogin login;
    login.host = readKey(scope, dataSourceName, {"Servername", "Server", "Host"});
    bool portOk = false;
    const QString portKey = readKey(scope, dataSourceName, {"Port"});
    // "5432" gives port 5432 and no list; "5432, 5433" fails toInt, so port is -1 and portList
    // becomes "5432,5433".
    const int port = portKey.toInt(&portOk);
    login.port = portOk && port > 0 ? port : -1;
    if (portKey.contains(u','))
        login.portList =
            portKey.split(u',', Qt::SkipEmptyParts).replaceInStrings(QStringLiteral(" "), QString()).join(u',');
    login.database = readKey(scope, dataSourceName, {"Database"});
    login.user = readKey(scope, dataSourceName, {"Username", "UID", "User"});
    login.password = readKey(scope, dataSourceName, {"Password", "PWD"});
    login.sslMode = readKey(scope, dataSourceName, {"SSLmode", "sslmode"});
    if (login.sslMode.isEmpty())
        login.sslMode = QStringLiteral("prefer");
    login.extraOptions = unwrapBraces(readKey(scope, dataSourceName, {"pqopt"}));
    const QString loginAs = readKey(scope, dataSourceName, {"LoginAs"});
    // Any other LoginAs value, such as Fixed, leaves asPerson false.
    if (loginAs.compare(QLatin1String("Person"), Qt::CaseInsensitive) == 0)
        login.asPerson = true;
    else if (loginAs.isEmpty())
        login.asPerson = login.user.isEmpty();
    return login;
}

bool hasStandby(const ServerLogin& login)
{
    return login.host.contains(u',');
}

QString portText(const ServerLogin& login)
{
    if (!login.portList.isEmpty())
        return login.portList;
    // An empty result leaves the port to libpq's default.
    return login.port > 0 ? QString::number(login.port) : QString();
}

namespace {

QStringList connectOptionList(const ServerLogin& login, ServerRole role, int connectTimeoutSeconds,
                              qint64 statementTimeoutMs)
{
    // The statement timeout travels as a server setting in milliseconds. With these keepalives a
    // silent server is noticed after about 10 + 3 × 5 = 25 seconds.
    QStringList options = {
        QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds),
        QStringLiteral("sslmode=%1").arg(quoted(login.sslMode)),
        QStringLiteral("application_name=Quorvendale"),
        QStringLiteral("options=%1").arg(quoted(QStringLiteral("-c statement_timeout=%1").arg(statementTimeoutMs))),
        // Probes an idle link so a server that vanished (host off, cable out) is noticed
        // within about half a minute instead of the system's two hours.
        QStringLiteral("keepalives=1"),
        QStringLiteral("keepalives_idle=10"),
        QStringLiteral("keepalives_interval=5"),
        QStringLiteral("keepalives_count=3"),
    };
    // A single port is not added here; only a list of ports goes into the options.
    if (!login.portList.isEmpty())
        options << QStringLiteral("port=%1").arg(quoted(login.portList));
    // libpq tries the servers in the order given; this makes the choice independent of
    // it (and follows a standby that was promoted).
    if (hasStandby(login)) {
        options << (role == ServerRole::Primary ? QStringLiteral("target_session_attrs=read-write")
                                                : QStringLiteral("target_session_attrs=prefer-standby"));
    }
    // The data source's own options come last, as raw pairs without quoting.
    if (!login.extraOptions.isEmpty())
        options << login.extraOptions;
    return options;
}

} // namespace

QString serverConnectOptions(const ServerLogin& login, int connectTimeoutSeconds, qint64 statementTimeoutMs)
{
    // Always built for the primary role.
    return connectOptionList(login, ServerRole::Primary, connectTimeoutSeconds, statementTimeoutMs).join(u';');
}

QString serverConnectionString(const ServerLogin& login, ServerRole role, int connectTimeoutSeconds,
                               qint64 statementTimeoutMs)
{
    QStringList pairs;
    // Empty values are left out so that libpq falls back to its defaults.
    const auto add = [&pairs](const char* key, const QString& value) {
        if (!value.isEmpty())
            pairs << QString::fromLatin1(key) + u'=' + quoted(value);
    };
    add("host", login.host);
    // When there is a port list, the options carry it; adding it here as well would name port
    // twice.
    add("port", login.portList.isEmpty() ? portText(login) : QString());
    add("dbname", login.database);
    add("user", login.user);
    add("password", login.password);
    pairs << connectOptionList(login, role, connectTimeoutSeconds, statementTimeoutMs);
    return pairs.join(u' ');
}

QString describeServer(const ServerLogin& login)
{
    // Only a single port is shown; a port list is not, while a host list shows as written.
    QString where = login.host.isEmpty() ? QStringLiteral("localhost") : login.host;
    if (login.port > 0)
        where += u':' + QString::number(login.port);
    if (!login.database.isEmpty())
        where += u'/' + login.database;
    return where;
}

} // namespace data
