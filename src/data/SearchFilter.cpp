/*
 * Turns a list of search criteria into a where-condition with "?" placeholders, plus the values
 * bound to them in order. render adds one condition per criterion, taking the column from columnOf
 * and the comparison from the criterion's match kind. searchCondition joins the conditions with "
 * and ". likePattern escapes typed text for the ESCAPE '\\' clause that render writes, and
 * currentSearchFilter holds the single program-wide filter.
 */
#include "data/SearchFilter.h"

#include "data/Values.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

namespace data {
namespace {

// Columns are qualified with their table name. Status, city and country are matched on the
// identifier columns of their own tables, not on ClientDetails.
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
    }
    return {};
}

bool isDateField(SearchField field)
{
    // Values of these two fields are bound through sqlDate rather than as they arrive.
    return field == SearchField::FollowUpOn || field == SearchField::LastModifiedOn;
}

// Client identifiers are 32-bit numbers on every engine; PostgreSQL refuses to
// compare its integer column with anything else, so such a value is never bound.
std::optional<qint32> clientIdentifier(const QVariant& value)
{
    // Accepts anything that converts to a whole, finite number within qint32 range. For example,
    // "42" gives 42, while "4.5", "abc" or 3000000000 give nothing.
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number != std::floor(number))
        return std::nullopt;
    // The qint32 limits are exact as doubles, so the boundary values themselves are accepted.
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

// Adds one criterion's condition and values, or a condition nothing meets.
void render(const SearchCriterion& c, const Dialect& dialect, QStringList& conditions, QVariantList& values)
{
    const QString column = columnOf(c.field);
    if (c.field == SearchField::ClientId) {
        // For ClientId only the first value counts, whatever the match kind. A missing or
        // non-integer value gives "1 = 0", so the search finds no client instead of the engine
        // rejecting the statement.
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
        // With an empty value list, value(0) yields a default QVariant, and that is what gets
        // bound.
        values << boundValue(c.field, c.values.value(0));
        return;
    case SearchMatch::Prefix:
    case SearchMatch::Contains:
    case SearchMatch::Suffix:
        // For example, a Contains match on Company typing "a_b" under PostgreSQL gives
        // "ClientDetails.Company ilike ? ESCAPE '\'" bound to "%a\_b%".
        conditions << column + u' ' + dialect.likeOperator() + QStringLiteral(" ? ESCAPE '\\'");
        values << sqlText(likePattern(c.values.value(0).toString(), c.match));
        return;
    case SearchMatch::In: {
        // An empty list would produce "in ()", which is not valid SQL, so a condition that is
        // never true is written instead.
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
        // A missing bound comes through as a default QVariant, the same way as for Equals.
        values << boundValue(c.field, c.values.value(0)) << boundValue(c.field, c.values.value(1));
        return;
    }
}

} // namespace

// Each backslash and underscore is prefixed with a backslash to match the ESCAPE clause, and then
// the wildcards are added. For example, "a_b" with Prefix gives "a\_b%", and with Suffix gives
// "%a\_b".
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
    // A filter with no criteria gives an empty condition and no values, which the results screen
    // reads as every client.
    return {conditions.join(QStringLiteral(" and ")), values};
}

SearchFilter& currentSearchFilter()
{
    // A function-local static, built on first call; every caller shares and edits the same object.
    static SearchFilter filter;
    return filter;
}

} // namespace data
