#include "data/clients/SearchFilter.h"

#include "data/engine/TextMatch.h"
#include "data/engine/Values.h"
#include "data/schema/RowSecurity.h"
#include "data/schema/Schema.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

namespace data {
namespace {

QString columnOf(SearchField field)
{
    switch (field) {
    case SearchField::ClientId:
        return QStringLiteral("ClientDetails.ClientID");
    case SearchField::ClientName:
        return QStringLiteral("ClientDetails.ClientName");
    case SearchField::Company:
        return QStringLiteral("ClientDetails.Company");
    case SearchField::CompanyType:
        return QStringLiteral("ClientDetails.CompanyType");
    case SearchField::CompanySize:
        return QStringLiteral("ClientDetails.CompanySize");
    case SearchField::Designation:
        return QStringLiteral("ClientDetails.Designation");
    case SearchField::Email:
        return QStringLiteral("ClientDetails.Email");
    case SearchField::Phone:
        return QStringLiteral("ClientDetails.Phone");
    case SearchField::Comments:
        return QStringLiteral("ClientDetails.Comments");
    case SearchField::StatusId:
        return QStringLiteral("Status.StatusID");
    case SearchField::CityId:
        return QStringLiteral("City.CityID");
    case SearchField::CountryId:
        return QStringLiteral("Country.CountryID");
    case SearchField::FollowUpOn:
        return QStringLiteral("ClientDetails.FollowUpOn");
    case SearchField::LastModifiedOn:
        return QStringLiteral("ClientDetails.LastModifiedOn");
    case SearchField::OwnerId:
        return QStringLiteral("ClientDetails.OwnerID");
    }
    return {};
}

bool isDateField(SearchField field)
{
    return field == SearchField::FollowUpOn || field == SearchField::LastModifiedOn;
}

// Client identifiers are 32-bit numbers on every engine; PostgreSQL refuses to
// compare its integer column with anything else, so such a value is never bound.
std::optional<qint32> clientIdentifier(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number != std::floor(number))
        return std::nullopt;
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(number);
}

QVariant boundValue(SearchField field, const QVariant& value)
{
    if (isDateField(field))
        return sqlDate(value.toDate());
    return value;
}

TextMatchKind textMatchKind(SearchMatch match)
{
    if (match == SearchMatch::Prefix)
        return TextMatchKind::StartsWith;
    return match == SearchMatch::Suffix ? TextMatchKind::EndsWith : TextMatchKind::Contains;
}

// The trigram index holds no row for a text shorter than three characters.
constexpr qsizetype kShortestIndexedText = 3;

QString longestLiteralRun(const QString& typed)
{
    QString longest;
    for (const QString& run : typed.split(u'%'))
        if (run.toUcs4().size() > longest.toUcs4().size())
            longest = run;
    return longest;
}

// The leading characters of a typed text that SQLite's like compares as the program
// does, which its case-insensitive index can look up.
QString asciiFoldingLead(const QString& typed)
{
    QString lead;
    for (const char32_t c : literalLead(typed).toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (!foldsAsAscii(character))
            break;
        lead += character;
    }
    return lead;
}

// FTS5 query text: every three-character piece of the run. The index keeps only
// which rows hold a piece (not in which column), so its rows are candidates that the
// match then checks.
QString textIndexQuery(const QString& run)
{
    const QList<uint> characters = run.toUcs4();
    QStringList pieces;
    for (qsizetype i = 0; i + kShortestIndexedText <= characters.size(); ++i) {
        QString piece =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData() + i), kShortestIndexedText);
        piece.replace(u'"', QStringLiteral("\"\""));
        pieces << u'"' + piece + u'"';
    }
    pieces.removeDuplicates();
    return pieces.join(QStringLiteral(" AND "));
}

// Conditions that let SQLite find the candidates of a text match through an index
// (its case-insensitive column index for a leading run of ASCII-like letters, else
// the trigram index); the match itself is then checked on those rows only.
void renderTextIndexLookup(const SearchCriterion& c, const QString& typed, QStringList& conditions,
                           QVariantList& values)
{
    const QString column = columnOf(c.field).section(u'.', 1);
    const schema::TextIndex& index = schema::clientTextIndex();
    const QString run = longestLiteralRun(typed);
    // Every literal run of the typed text is somewhere in a matching text.
    if (index.columns.contains(column) && run.toUcs4().size() >= kShortestIndexedText) {
        conditions << QStringLiteral("%1.%2 in (select rowid from %3 where %3 match ?)")
                          .arg(index.table, index.key, index.name);
        values << sqlText(textIndexQuery(run));
        return;
    }
    const QString lead = c.match == SearchMatch::Prefix ? asciiFoldingLead(typed) : QString();
    if (!lead.isEmpty()) {
        conditions << columnOf(c.field) + QStringLiteral(" like ? ESCAPE '\\'");
        values << sqlText(likePattern(lead, SearchMatch::Prefix));
    }
}

void renderTextMatch(const SearchCriterion& c, const Dialect& dialect, QStringList& conditions, QVariantList& values)
{
    const QString column = columnOf(c.field);
    const QString typed = c.values.value(0).toString();
    const QString op = dialect.textMatchOperator();
    const bool likeDecides = op.isEmpty() || (dialect.engine() == Engine::SQLite && foldsAsAscii(typed));
    if (dialect.keepsTextIndexApart() && !(likeDecides && c.match == SearchMatch::Prefix))
        renderTextIndexLookup(c, typed, conditions, values);
    if (likeDecides) {
        conditions << column + u' ' + dialect.likeOperator() + QStringLiteral(" ? ESCAPE '\\'");
        values << sqlText(likePattern(typed, c.match));
        return;
    }
    conditions << column + u' ' + op + QStringLiteral(" ?");
    values << sqlText(dialect.textMatchPattern(typed, textMatchKind(c.match)));
}

// Adds one criterion's condition and values, or a condition nothing meets.
void render(const SearchCriterion& c, const Dialect& dialect, QStringList& conditions, QVariantList& values)
{
    const QString column = columnOf(c.field);
    if (c.field == SearchField::ClientId) {
        const auto id = c.values.isEmpty() ? std::nullopt : clientIdentifier(c.values.constFirst());
        if (!id) {
            conditions << QStringLiteral("1 = 0");
            return;
        }
        conditions << column + QStringLiteral(" = ?");
        values << *id;
        return;
    }
    switch (c.match) {
    case SearchMatch::Equals:
        conditions << column + QStringLiteral(" = ?");
        values << boundValue(c.field, c.values.value(0));
        return;
    case SearchMatch::Prefix:
    case SearchMatch::Contains:
    case SearchMatch::Suffix:
        renderTextMatch(c, dialect, conditions, values);
        return;
    case SearchMatch::In: {
        if (c.values.isEmpty()) {
            conditions << QStringLiteral("1 = 0");
            return;
        }
        QStringList marks;
        for (const QVariant& value : c.values) {
            marks << QStringLiteral("?");
            values << boundValue(c.field, value);
        }
        conditions << column + QStringLiteral(" in (") + marks.join(u',') + u')';
        return;
    }
    case SearchMatch::Between:
        conditions << column + QStringLiteral(" between ? and ?");
        values << boundValue(c.field, c.values.value(0)) << boundValue(c.field, c.values.value(1));
        return;
    }
}

// The criterion the server's function looks up for a search under the owner rule: the
// first text match on a column with a text index (on a server every text match is a
// regular expression).
std::optional<std::size_t> visibleMatchCriterion(const SearchFilter& filter)
{
    const QStringList indexed = schema::visibleMatchColumns();
    for (std::size_t i = 0; i < filter.criteria.size(); ++i) {
        const SearchCriterion& c = filter.criteria[i];
        const QString column = columnOf(c.field);
        const bool text =
            c.match == SearchMatch::Prefix || c.match == SearchMatch::Contains || c.match == SearchMatch::Suffix;
        if (text && column.startsWith(QLatin1String("ClientDetails.")) &&
            indexed.contains(column.section(u'.', 1), Qt::CaseInsensitive))
            return i;
    }
    return std::nullopt;
}

} // namespace

QString likePattern(const QString& typed, SearchMatch match)
{
    QString pattern;
    pattern.reserve(typed.size() + 4);
    for (const QChar c : typed) {
        if (c == u'\\' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    if (match == SearchMatch::Contains || match == SearchMatch::Suffix)
        pattern.prepend(u'%');
    if (match == SearchMatch::Contains || match == SearchMatch::Prefix)
        pattern += u'%';
    return pattern;
}

BoundSql searchCondition(const SearchFilter& filter, const Dialect& dialect)
{
    QStringList conditions;
    QVariantList values;
    for (const SearchCriterion& criterion : filter.criteria)
        render(criterion, dialect, conditions, values);
    return {conditions.join(QStringLiteral(" and ")), values};
}

SearchParts searchParts(const SearchFilter& filter, const Dialect& dialect, TextLookup textLookup)
{
    const std::optional<std::size_t> looked =
        textLookup == TextLookup::ThroughVisibleMatches && dialect.engine() == Engine::PostgreSQL
            ? visibleMatchCriterion(filter)
            : std::nullopt;
    if (!looked)
        return {{QStringLiteral("ClientDetails"), {}}, searchCondition(filter, dialect)};
    const SearchCriterion& c = filter.criteria[*looked];
    SearchFilter rest = filter;
    rest.criteria.erase(rest.criteria.begin() + static_cast<std::ptrdiff_t>(*looked));
    const QString pattern = dialect.textMatchPattern(c.values.value(0).toString(), textMatchKind(c.match));
    return {{QStringLiteral("quorvendale_visible_matches(?, ?) AS ClientDetails"),
             {sqlText(columnOf(c.field).section(u'.', 1)), sqlText(pattern)}},
            searchCondition(rest, dialect)};
}

} // namespace data
