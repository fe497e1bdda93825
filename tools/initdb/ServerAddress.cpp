#include "ServerAddress.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The libpq keys the tool understands, with the driver's name for each.
const QHash<QString, QString>& driverKeys()
{
    // A function-local static: the table is built once, on first use.
    static const QHash<QString, QString> keys{
        {QStringLiteral("host"), QStringLiteral("Servername")},
        {QStringLiteral("port"), QStringLiteral("Port")},
        {QStringLiteral("dbname"), QStringLiteral("Database")},
        {QStringLiteral("user"), QStringLiteral("Username")},
        {QStringLiteral("password"), QStringLiteral("Password")},
        {QStringLiteral("sslmode"), QStringLiteral("SSLmode")},
    };
    return keys;
}

using Pairs = QList<std::pair<QString, QString>>;

std::optional<Pairs> keyValuePairs(const QString& text, QString* problem)
{
    // key=value, key='quoted value' with \' and \\ inside quotes.
    static const QRegularExpression pair(QStringLiteral(R"(\s*(\w+)\s*=\s*('((?:[^'\\]|\\.)*)'|(\S*)))"));
    Pairs pairs;
    qsizetype at = 0;
    while (at < text.size()) {
        // Whitespace left at the end ends the loop rather than failing a match.
        if (text.mid(at).trimmed().isEmpty())
            break;
        // The match is anchored at the offset so unreadable text cannot be skipped. For "host=db
        // ;port=5", `\w+` fails at ';', and the problem reads: after "host=db".
        const QRegularExpressionMatch match =
            pair.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch()) {
            *problem = QStringLiteral("cannot read the connection string after \"%1\"").arg(text.left(at).trimmed());
            return std::nullopt;
        }
        // The start of group 3 tells quoted from unquoted even when the value is empty, as with
        // ''.
        const bool quoted = match.capturedStart(3) >= 0;
        QString value = quoted ? match.captured(3) : match.captured(4);
        if (quoted)
            value.replace(QRegularExpression(QStringLiteral(R"(\\(.))")), QStringLiteral("\\1"));
        pairs.append({match.captured(1), value});
        at = match.capturedEnd(0);
    }
    return pairs;
}

std::optional<Pairs> addressPairs(const QString& text, QString* problem)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        *problem = QStringLiteral("cannot read the address: %1").arg(url.errorString());
        return std::nullopt;
    }
    Pairs pairs;
    if (!url.host().isEmpty())
        pairs.append({QStringLiteral("host"), url.host()});
    // `QUrl::port()` gives -1 when the address names no port, so no port pair is added.
    if (url.port() > 0)
        pairs.append({QStringLiteral("port"), QString::number(url.port())});
    // This drops the leading slash: path "/sales" gives dbname "sales", and a bare "/" gives no
    // dbname.
    const QString database = url.path().mid(1);
    if (!database.isEmpty())
        pairs.append({QStringLiteral("dbname"), database});
    if (!url.userName().isEmpty())
        pairs.append({QStringLiteral("user"), url.userName()});
    if (!url.password().isEmpty())
        pairs.append({QStringLiteral("password"), url.password()});
    // Query values are percent-decoded. Their keys are checked against the driver table like any
    // other.
    for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        pairs.append(item);
    return pairs;
}

// Braces keep a value with ; or spaces in one piece (a closing brace inside is
// doubled); the driver takes other values only without them.
QString odbcValue(const QString& value)
{
    // Example: "a;b}c" contains ';', so it becomes "{a;b}}c}".
    static const QRegularExpression special(QStringLiteral(R"([;{}\s=])"));
    if (!value.contains(special))
        return value;
    QString escaped = value;
    escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

} // namespace

std::optional<QString> odbcConnectionString(const QString& connectionString, QString* problem)
{
    const QString text = connectionString.trimmed();
    const bool address =
        text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
    const std::optional<Pairs> pairs = address ? addressPairs(text, problem) : keyValuePairs(text, problem);
    if (!pairs)
        return std::nullopt;
    QStringList parts{QStringLiteral("Driver={PostgreSQL Unicode}")};
    for (const auto& [key, value] : *pairs) {
        // `value()` returns an empty string for a key not in the table, which marks it
        // unsupported.
        const QString driverKey = driverKeys().value(key);
        if (driverKey.isEmpty()) {
            *problem = QStringLiteral("the connection setting \"%1\" is not supported here").arg(key);
            return std::nullopt;
        }
        parts << driverKey + u'=' + odbcValue(value);
    }
    return parts.join(u';');
}
