#include "core/SearchCriteria.h"

#include "data/Values.h"

namespace search {
namespace {

// Collects conditions in the order they are offered, each with its bound values.
class FilterBuilder {
public:
    void add(const QString& condition, const QVariantList& values)
    {
        if (!m_filter.condition.isEmpty())
            m_filter.condition += QStringLiteral(" and ");
        m_filter.condition += condition;
        m_filter.values += values;
    }

    // A text criterion counts whenever its box is not exactly empty: blanks are a value.
    void addText(const QString& text, const QString& condition, const QString& pattern)
    {
        if (!text.isEmpty())
            add(condition, {data::sqlText(pattern)});
    }

    // The list conditions keep their blank before ")" and after it.
    void addIds(const QList<int>& ids, const QString& column, const QString& close)
    {
        if (ids.isEmpty())
            return;
        QStringList marks;
        QVariantList values;
        for (int id : ids) {
            marks << QStringLiteral("?");
            values << id;
        }
        add(column + QStringLiteral(" in (") + marks.join(u',') + close, values);
    }

    void addRange(const QString& column, const std::optional<QDate>& from, const std::optional<QDate>& to)
    {
        if (!from && !to)
            return;
        add(column + QStringLiteral(" between ? and ?"), {data::sqlDate(rangeFrom(from)), data::sqlDate(rangeTo(to))});
    }

    const data::SearchFilter& filter() const { return m_filter; }

private:
    data::SearchFilter m_filter;
};

QVariant clientIdValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 whole = trimmed.toLongLong(&ok);
    if (ok)
        return whole;
    // A fraction or an out-of-range number still searches for that number.
    return trimmed.toDouble();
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
        b.add(QStringLiteral("Clientid = ?"), {clientIdValue(c.clientId)});
    // Typed text only ever travels as a bound pattern; a % typed by the user still
    // works as a wildcard.
    b.addText(c.clientName, QStringLiteral("Clientname like ?"), u'%' + c.clientName + u'%');
    b.addText(c.company, QStringLiteral("Company like ?"), c.company + u'%');
    b.addText(c.companyType, QStringLiteral("Companytype like ?"), u'%' + c.companyType);
    b.addText(c.companySize, QStringLiteral("Companysize like ?"), u'%' + c.companySize);
    b.addText(c.designation, QStringLiteral("Designation like ?"), c.designation + u'%');
    b.addText(c.email, QStringLiteral("Email like ?"), u'%' + c.email + u'%');
    b.addText(c.phone, QStringLiteral("Phone like ?"), c.phone + u'%');
    b.addText(c.comments, QStringLiteral("Comments like ?"), u'%' + c.comments + u'%');
    b.addIds(c.statusIds, QStringLiteral("Status.Statusid"), QStringLiteral(" ) "));
    b.addIds(c.cityIds, QStringLiteral("City.Cityid"), QStringLiteral(") "));
    b.addIds(c.countryIds, QStringLiteral("Country.Countryid"), QStringLiteral(") "));
    b.addRange(QStringLiteral("Followupon"), c.followUpFrom, c.followUpTo);
    b.addRange(QStringLiteral("Lastmodifiedon"), c.lastModifiedFrom, c.lastModifiedTo);
    request.filter = b.filter();

    if (rangeFrom(c.followUpFrom) > rangeTo(c.followUpTo))
        request.refusal = QStringLiteral("Follow upon date-'TO' date must be greater than 'FROM' date");
    else if (rangeFrom(c.lastModifiedFrom) > rangeTo(c.lastModifiedTo))
        request.refusal = QStringLiteral("Last modified  on-'TO' date must be greater than 'FROM' date");
    return request;
}

} // namespace search
