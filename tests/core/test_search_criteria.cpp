/*
 * Tests buildSearchRequest, which turns the search form's SearchCriteria into a data::SearchFilter
 * plus a refusal message, and isNumericText, which decides what the client id box accepts. Filter
 * rows fix each criterion's field, match kind and values, and their order in the filter. Refusal
 * rows fix which message wins when several inputs are wrong. One test fixes that a client id
 * refusal withholds the filter, while a date refusal still returns it. The numeric tests also
 * bound the check's run time on texts of 32,767 characters.
 */
#include "core/SearchCriteria.h"

#include <QTest>
#include <limits>

using core::SearchCriteria;

// Q_DECLARE_METATYPE lets these types be used as columns in QTest data tables.
Q_DECLARE_METATYPE(SearchCriteria)
Q_DECLARE_METATYPE(data::SearchFilter)

class SearchCriteriaTest : public QObject {
    Q_OBJECT
private slots:
    void filterFromCriteria_data();
    void filterFromCriteria();
    void refusals_data();
    void refusals();
    void filterIsBuiltBeforeTheDateChecks();
    void numericText_data();
    void numericText();
    void longTextIsCheckedInOnePass();
};

namespace {

// Builds a default SearchCriteria and lets the lambda set only the fields a row needs.
SearchCriteria with(const std::function<void(SearchCriteria&)>& set)
{
    SearchCriteria c;
    set(c);
    return c;
}

} // namespace

void SearchCriteriaTest::filterFromCriteria_data()
{
    using F = data::SearchField;
    using M = data::SearchMatch;
    QTest::addColumn<SearchCriteria>("criteria");
    QTest::addColumn<data::SearchFilter>("filter");

    // Empty criteria give a filter with no criteria, not a refusal, so every client matches.
    QTest::newRow("nothing given: every client") << SearchCriteria{} << data::SearchFilter{};
    QTest::newRow("company only") << with([](auto& c) { c.company = QStringLiteral("Acme"); })
                                  << data::SearchFilter{{{F::Company, M::Prefix, {QStringLiteral("Acme")}}}};
    // Whitespace is neither trimmed nor treated as empty: two blanks become a Contains criterion
    // on two blanks.
    QTest::newRow("blanks count as filled")
        << with([](auto& c) { c.clientName = QStringLiteral("  "); })
        << data::SearchFilter{{{F::ClientName, M::Contains, {QStringLiteral("  ")}}}};
    // Quotes, percent, underscore and backslash reach the filter values unchanged; nothing here
    // rejects or escapes them.
    QTest::newRow("typed text is passed on as typed")
        << with([](auto& c) {
               c.clientName = QStringLiteral("O'Brien' OR '1'='1");
               c.phone = QStringLiteral("080%5_\\");
           })
        << data::SearchFilter{{{F::ClientName, M::Contains, {QStringLiteral("O'Brien' OR '1'='1")}},
                               {F::Phone, M::Prefix, {QStringLiteral("080%5_\\")}}}};
    // The fields are set in reverse, yet the filter lists them from ClientId to Comments, so the
    // order of assignment does not matter. The id " 42 " becomes the number 42 with Equals, since
    // blanks around it are allowed.
    QTest::newRow("every text criterion in the fixed order")
        << with([](auto& c) {
               c.comments = QStringLiteral("m");
               c.phone = QStringLiteral("p");
               c.email = QStringLiteral("e");
               c.designation = QStringLiteral("d");
               c.companySize = QStringLiteral("s");
               c.companyType = QStringLiteral("t");
               c.company = QStringLiteral("c");
               c.clientName = QStringLiteral("n");
               c.clientId = QStringLiteral(" 42 ");
           })
        << data::SearchFilter{{{F::ClientId, M::Equals, {qint64(42)}},
                               {F::ClientName, M::Contains, {QStringLiteral("n")}},
                               {F::Company, M::Prefix, {QStringLiteral("c")}},
                               {F::CompanyType, M::Suffix, {QStringLiteral("t")}},
                               {F::CompanySize, M::Suffix, {QStringLiteral("s")}},
                               {F::Designation, M::Prefix, {QStringLiteral("d")}},
                               {F::Email, M::Contains, {QStringLiteral("e")}},
                               {F::Phone, M::Prefix, {QStringLiteral("p")}},
                               {F::Comments, M::Contains, {QStringLiteral("m")}}}};
    // Four hundred nines exceed the double range; the value becomes the largest finite double
    // rather than a refusal.
    QTest::newRow("a number too long for any identifier")
        << with([](auto& c) { c.clientId = QString(400, u'9'); })
        << data::SearchFilter{{{F::ClientId, M::Equals, {std::numeric_limits<double>::max()}}}};
    // The id is kept as the double -4.5, not cut to a whole number.
    QTest::newRow("a fraction stays a fraction") << with([](auto& c) { c.clientId = QStringLiteral("-4.5"); })
                                                 << data::SearchFilter{{{F::ClientId, M::Equals, {-4.5}}}};
    // Status ids become one In criterion. A follow-up range with only a from gets 9999-12-12 as
    // its upper end.
    QTest::newRow("name, two statuses and an open follow-up range")
        << with([](auto& c) {
               c.clientName = QStringLiteral("ab");
               c.statusIds = {2, 5};
               c.followUpFrom = QDate(2007, 3, 5);
           })
        << data::SearchFilter{{{F::ClientName, M::Contains, {QStringLiteral("ab")}},
                               {F::StatusId, M::In, {2, 5}},
                               {F::FollowUpOn, M::Between, {QDate(2007, 3, 5), QDate(9999, 12, 12)}}}};
    // A last-modified range with only a to gets 2000-01-01 as its lower end; city id 0 is passed
    // on like any other id.
    QTest::newRow("two countries and a city; TO date only")
        << with([](auto& c) {
               c.cityIds = {0};
               c.countryIds = {3, 7};
               c.lastModifiedTo = QDate(2007, 3, 9);
           })
        << data::SearchFilter{{{F::CityId, M::In, {0}},
                               {F::CountryId, M::In, {3, 7}},
                               {F::LastModifiedOn, M::Between, {QDate(2000, 1, 1), QDate(2007, 3, 9)}}}};
    // Equal ends are accepted and give a one-day Between.
    QTest::newRow("same day both ends") << with([](auto& c) {
        c.followUpFrom = c.followUpTo = QDate(2007, 3, 5);
    }) << data::SearchFilter{{{F::FollowUpOn, M::Between, {QDate(2007, 3, 5), QDate(2007, 3, 5)}}}};
}

void SearchCriteriaTest::filterFromCriteria()
{
    QFETCH(SearchCriteria, criteria);
    QFETCH(data::SearchFilter, filter);
    const core::SearchRequest request = core::buildSearchRequest(criteria);
    QCOMPARE(request.refusal, QString());
    QVERIFY(request.filter.has_value());
    // The sizes are compared first so that the indexed loop stays inside both lists.
    QCOMPARE(request.filter->criteria.size(), filter.criteria.size());
    for (std::size_t i = 0; i < filter.criteria.size(); ++i) {
        const data::SearchCriterion& got = request.filter->criteria[i];
        const data::SearchCriterion& expected = filter.criteria[i];
        QCOMPARE(got.field, expected.field);
        QCOMPARE(got.match, expected.match);
        QCOMPARE(got.values, expected.values);
    }
}

void SearchCriteriaTest::refusals_data()
{
    QTest::addColumn<SearchCriteria>("criteria");
    QTest::addColumn<QString>("refusal");

    const QString idMessage = QStringLiteral("Please enter only numeric values in the client ID field");
    const QString mailMessage = QStringLiteral("Please enter valid E-mail Id");
    const QString followMessage = QStringLiteral("Follow upon date-'TO' date must be greater than 'FROM' date");
    // Each message is compared exactly, so its wording and spacing must stay as written here.
    const QString modifiedMessage = QStringLiteral("Last modified  on-'TO' date must be greater than 'FROM' date");

    QTest::newRow("letters as client id") << with([](auto& c) { c.clientId = QStringLiteral("abc"); }) << idMessage;
    // Blanks alone fail the numeric check, although blanks around digits pass.
    QTest::newRow("blanks as client id") << with([](auto& c) { c.clientId = QStringLiteral("  "); }) << idMessage;
    QTest::newRow("signed decimal id passes")
        << with([](auto& c) { c.clientId = QStringLiteral("-4.5"); }) << QString();
    // Per these rows, a number is refused as an e-mail while text without an at sign passes.
    QTest::newRow("number as e-mail") << with([](auto& c) { c.email = QStringLiteral("42"); }) << mailMessage;
    QTest::newRow("e-mail without at sign passes")
        << with([](auto& c) { c.email = QStringLiteral("nobody"); }) << QString();
    // When both inputs are wrong, the client id message is the one reported.
    QTest::newRow("id checked before e-mail") << with([](auto& c) {
        c.clientId = QStringLiteral("x");
        c.email = QStringLiteral("1");
    }) << idMessage;
    // A missing from is taken as 2000-01-01, so a to of 31 December 1999 is refused without any
    // from being given.
    QTest::newRow("follow-up TO before the 2000 default")
        << with([](auto& c) { c.followUpTo = QDate(1999, 12, 31); }) << followMessage;
    QTest::newRow("follow-up FROM after TO") << with([](auto& c) {
        c.followUpFrom = QDate(2007, 3, 6);
        c.followUpTo = QDate(2007, 3, 5);
    }) << followMessage;
    QTest::newRow("last-modified TO before the default")
        << with([](auto& c) { c.lastModifiedTo = QDate(1999, 1, 1); }) << modifiedMessage;
    // With both date ranges wrong, only the follow-up message is reported.
    QTest::newRow("follow-up range checked first") << with([](auto& c) {
        c.followUpTo = QDate(1999, 1, 1);
        c.lastModifiedTo = QDate(1999, 1, 1);
    }) << followMessage;
}

void SearchCriteriaTest::refusals()
{
    QFETCH(SearchCriteria, criteria);
    QFETCH(QString, refusal);
    QCOMPARE(core::buildSearchRequest(criteria).refusal, refusal);
}

void SearchCriteriaTest::filterIsBuiltBeforeTheDateChecks()
{
    SearchCriteria c;
    c.company = QStringLiteral("Acme");
    c.followUpTo = QDate(1990, 1, 1);
    const core::SearchRequest dates = core::buildSearchRequest(c);
    // A date refusal still comes with a built filter.
    QVERIFY(!dates.refusal.isEmpty());
    QVERIFY(dates.filter.has_value());

    c.clientId = QStringLiteral("abc");
    // A client id refusal leaves the request without a filter.
    QVERIFY(!core::buildSearchRequest(c).filter.has_value());
}

void SearchCriteriaTest::numericText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");

    // Accepted: an optional sign, digits with at most one point, which may lead or trail, and
    // ASCII whitespace around them, including tab, vertical tab, form feed, CR and LF.
    QTest::newRow("whole number") << QStringLiteral("42") << true;
    QTest::newRow("signed with blanks around") << QStringLiteral(" \t+4.5 ") << true;
    QTest::newRow("negative") << QStringLiteral("-7") << true;
    QTest::newRow("point at the end") << QStringLiteral("5.") << true;
    QTest::newRow("point at the start") << QStringLiteral(".5") << true;
    QTest::newRow("line ends and form feeds around") << QStringLiteral("\v7\f\r\n") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks only") << QStringLiteral("   ") << false;
    QTest::newRow("point only") << QStringLiteral(".") << false;
    QTest::newRow("sign only") << QStringLiteral("+") << false;
    QTest::newRow("blank after the sign") << QStringLiteral("- 1") << false;
    QTest::newRow("two points") << QStringLiteral("1.2.3") << false;
    QTest::newRow("two signs") << QStringLiteral("+-1") << false;
    QTest::newRow("exponent") << QStringLiteral("1e5") << false;
    QTest::newRow("blank inside") << QStringLiteral("1 2") << false;
    // A no-break space does not count as a blank, and digits from other scripts (Arabic-Indic and
    // full-width) do not count as digits.
    QTest::newRow("no-break space is not a blank") << QStringLiteral("\u00A07") << false;
    QTest::newRow("other scripts' digits") << QStringLiteral("\u0663\uFF11") << false;
    QTest::newRow("32,767 digits") << QString(32767, u'9') << true;
    // 16,383 digits, the point and 16,383 more make 32,767 characters.
    QTest::newRow("32,767 digits around a point") << QString(16383, u'1') + u'.' + QString(16383, u'2') << true;
    QTest::newRow("32,766 digits and a letter") << QString(32766, u'1') + u'x' << false;
}

void SearchCriteriaTest::numericText()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(core::isNumericText(text), numeric);
}

void SearchCriteriaTest::longTextIsCheckedInOnePass()
{
    // Texts as long as the box takes, each refused only at its last character: a
    // check that tries every split of the digit run needs seconds for these.
    const QStringList texts{QString(32766, u'1') + u'x', QString(32765, u'1') + QStringLiteral(" x"),
                            QString(16383, u'1') + u'.' + QString(16382, u'1') + u'x'};
    // Only the result is asserted, so a slow check shows as a slow test run rather than as a
    // failure.
    for (const QString& text : texts)
        QVERIFY(!core::isNumericText(text));
}

QTEST_GUILESS_MAIN(SearchCriteriaTest)
#include "test_search_criteria.moc"
