#include "core/SearchCriteria.h"

#include <cmath>
#include <limits>

namespace core {
namespace {

using data::SearchField;
using data::SearchMatch;

// Collects the criteria in the order they are offered.
class FilterBuilder {
public:
    void add(SearchField field, SearchMatch match, const QVariantList& values)
    {
        m_filter.criteria.push_back({field, match, values});
    }

    // A text criterion counts whenever its box is not exactly empty: blanks are a value.
    void addText(const QString& text, SearchField field, SearchMatch match)
    {
        if (!text.isEmpty())
            add(field, match, {text});
    }

    void addIds(const QList<int>& ids, SearchField field)
    {
        if (ids.isEmpty())
            return;
        QVariantList values;
        for (int id : ids)
            values << id;
        add(field, SearchMatch::In, values);
    }

    void addRange(SearchField field, const std::optional<QDate>& from, const std::optional<QDate>& to)
    {
        if (!from && !to)
            return;
        add(field, SearchMatch::Between, {rangeFrom(from), rangeTo(to)});
    }

    const data::SearchFilter& filter() const { return m_filter; }

private:
    data::SearchFilter m_filter;
};

// The number typed as the client identifier; a fraction stays a fraction, so that
// it finds no client rather than a rounded one, and a number too long even for a
// double stays beyond every identifier.
QVariant clientIdValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 whole = trimmed.toLongLong(&ok);
    if (ok)
        return whole;
    const double number = trimmed.toDouble(&ok);
    return ok && std::isfinite(number) ? number : std::numeric_limits<double>::max();
}

} // namespace

QDate rangeFrom(const std::optional<QDate>& date)
{
    return date ? *date : QDate(2000, 1, 1);
}

QDate rangeTo(const std::optional<QDate>& date)
{
    return date ? *date : QDate(9999, 12, 12);
}

bool isNumericText(const QString& text)
{
    // One pass over the text: a pattern with two digit runs backtracks over every
    // split of a long digit run before it can refuse it.
    const auto isBlank = [](QChar c) {
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    };
    const auto isDigit = [](QChar c) {
        return c >= u'0' && c <= u'9';
    };
    qsizetype i = 0;
    const qsizetype end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; i < end && isDigit(text[i]); ++i)
        ++digits;
    if (i < end && text[i] == u'.')
        ++i;
    for (; i < end && isDigit(text[i]); ++i)
        ++digits;
    if (digits == 0)
        return false;
    while (i < end && isBlank(text[i]))
        ++i;
    return i == end;
}

SearchRequest buildSearchRequest(const SearchCriteria& c)
{
    SearchRequest request;
    if (!c.clientId.isEmpty() && !isNumericText(c.clientId)) {
        request.refusal = QStringLiteral("Please enter only numeric values in the client ID field");
        return request;
    }
    if (isNumericText(c.email)) {
        request.refusal = QStringLiteral("Please enter valid E-mail Id");
        return request;
    }

    FilterBuilder b;
    if (!c.clientId.isEmpty())
        b.add(SearchField::ClientId, SearchMatch::Equals, {clientIdValue(c.clientId)});
    b.addText(c.clientName, SearchField::ClientName, SearchMatch::Contains);
    b.addText(c.company, SearchField::Company, SearchMatch::Prefix);
    b.addText(c.companyType, SearchField::CompanyType, SearchMatch::Suffix);
    b.addText(c.companySize, SearchField::CompanySize, SearchMatch::Suffix);
    b.addText(c.designation, SearchField::Designation, SearchMatch::Prefix);
    b.addText(c.email, SearchField::Email, SearchMatch::Contains);
    b.addText(c.phone, SearchField::Phone, SearchMatch::Prefix);
    b.addText(c.comments, SearchField::Comments, SearchMatch::Contains);
    b.addIds(c.statusIds, SearchField::StatusId);
    b.addIds(c.cityIds, SearchField::CityId);
    b.addIds(c.countryIds, SearchField::CountryId);
    b.addRange(SearchField::FollowUpOn, c.followUpFrom, c.followUpTo);
    b.addRange(SearchField::LastModifiedOn, c.lastModifiedFrom, c.lastModifiedTo);
    if (c.ownerId)
        b.add(SearchField::OwnerId, SearchMatch::Equals, {*c.ownerId});
    request.filter = b.filter();

    if (rangeFrom(c.followUpFrom) > rangeTo(c.followUpTo))
        request.refusal = QStringLiteral("Follow upon date-'TO' date must be greater than 'FROM' date");
    else if (rangeFrom(c.lastModifiedFrom) > rangeTo(c.lastModifiedTo))
        request.refusal = QStringLiteral("Last modified  on-'TO' date must be greater than 'FROM' date");
    return request;
}

} // namespace core
