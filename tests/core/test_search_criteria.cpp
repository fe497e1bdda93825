#include "core/SearchCriteria.h"

#include <QElapsedTimer>
#include <QTest>

using search::SearchCriteria;

Q_DECLARE_METATYPE(SearchCriteria)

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

SearchCriteria with(const std::function<void(SearchCriteria&)>& set)
{
    SearchCriteria c;
    set(c);
    return c;
}

} // namespace

void SearchCriteriaTest::filterFromCriteria_data()
{
    QTest::addColumn<SearchCriteria>("criteria");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantList>("values");

    QTest::newRow("nothing given: every client") << SearchCriteria{} << QString() << QVariantList{};
    QTest::newRow("company only, no joining")
        << with([](auto& c) { c.company = QStringLiteral("Acme"); }) << QStringLiteral("Company like ?")
        << QVariantList{QStringLiteral("Acme%")};
    QTest::newRow("blanks count as filled")
        << with([](auto& c) { c.clientName = QStringLiteral("  "); }) << QStringLiteral("Clientname like ?")
        << QVariantList{QStringLiteral("%  %")};
    QTest::newRow("company type and e-mail without stray blanks")
        << with([](auto& c) {
               c.companyType = QStringLiteral("IT");
               c.email = QStringLiteral("a@b.com");
           })
        << QStringLiteral("Companytype like ? and Email like ?")
        << QVariantList{QStringLiteral("%IT"), QStringLiteral("%a@b.com%")};
    QTest::newRow("typed text stays a value, % stays a wildcard")
        << with([](auto& c) {
               c.clientName = QStringLiteral("O'Brien' OR '1'='1");
               c.phone = QStringLiteral("080%55");
           })
        << QStringLiteral("Clientname like ? and Phone like ?")
        << QVariantList{QStringLiteral("%O'Brien' OR '1'='1%"), QStringLiteral("080%55%")};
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
               c.clientId = QStringLiteral("42");
           })
        << QStringLiteral("Clientid = ? and Clientname like ? and Company like ? and Companytype like ? and "
                          "Companysize like ? and Designation like ? and Email like ? and Phone like ? and "
                          "Comments like ?")
        << QVariantList{qint64(42),           QStringLiteral("%n%"), QStringLiteral("c%"),  QStringLiteral("%t"),
                        QStringLiteral("%s"), QStringLiteral("d%"),  QStringLiteral("%e%"), QStringLiteral("p%"),
                        QStringLiteral("%m%")};
    QTest::newRow("name, two statuses and an open follow-up range")
        << with([](auto& c) {
               c.clientName = QStringLiteral("ab");
               c.statusIds = {2, 5};
               c.followUpFrom = QDate(2007, 3, 5);
           })
        << QStringLiteral("Clientname like ? and Status.Statusid in (?,? )  and Followupon between ? and ?")
        << QVariantList{QStringLiteral("%ab%"), 2, 5, QStringLiteral("2007-03-05"), QStringLiteral("9999-12-12")};
    QTest::newRow("two countries and a city; TO date only")
        << with([](auto& c) {
               c.cityIds = {0};
               c.countryIds = {3, 7};
               c.lastModifiedTo = QDate(2007, 3, 9);
           })
        << QStringLiteral("City.Cityid in (?)  and Country.Countryid in (?,?)  and Lastmodifiedon between ? and ?")
        << QVariantList{0, 3, 7, QStringLiteral("2000-01-01"), QStringLiteral("2007-03-09")};
    QTest::newRow("same day both ends") << with([](auto& c) { c.followUpFrom = c.followUpTo = QDate(2007, 3, 5); })
                                        << QStringLiteral("Followupon between ? and ?")
                                        << QVariantList{QStringLiteral("2007-03-05"), QStringLiteral("2007-03-05")};
}

void SearchCriteriaTest::filterFromCriteria()
{
    QFETCH(SearchCriteria, criteria);
    QFETCH(QString, condition);
    QFETCH(QVariantList, values);
    const search::SearchRequest request = search::buildSearchRequest(criteria);
    QCOMPARE(request.refusal, QString());
    QVERIFY(request.filter.has_value());
    QCOMPARE(request.filter->condition, condition);
    QCOMPARE(request.filter->values, values);
}

void SearchCriteriaTest::refusals_data()
{
    QTest::addColumn<SearchCriteria>("criteria");
    QTest::addColumn<QString>("refusal");

    const QString idMessage = QStringLiteral("Please enter only numeric values in the client ID field");
    const QString mailMessage = QStringLiteral("Please enter valid E-mail Id");
    const QString followMessage = QStringLiteral("Follow upon date-'TO' date must be greater than 'FROM' date");
    const QString modifiedMessage = QStringLiteral("Last modified  on-'TO' date must be greater than 'FROM' date");

    QTest::newRow("letters as client id") << with([](auto& c) { c.clientId = QStringLiteral("abc"); }) << idMessage;
    QTest::newRow("blanks as client id") << with([](auto& c) { c.clientId = QStringLiteral("  "); }) << idMessage;
    QTest::newRow("signed decimal id passes")
        << with([](auto& c) { c.clientId = QStringLiteral("-4.5"); }) << QString();
    QTest::newRow("number as e-mail") << with([](auto& c) { c.email = QStringLiteral("42"); }) << mailMessage;
    QTest::newRow("e-mail without at sign passes")
        << with([](auto& c) { c.email = QStringLiteral("nobody"); }) << QString();
    QTest::newRow("id checked before e-mail") << with([](auto& c) {
        c.clientId = QStringLiteral("x");
        c.email = QStringLiteral("1");
    }) << idMessage;
    QTest::newRow("follow-up TO before the 2000 default")
        << with([](auto& c) { c.followUpTo = QDate(1999, 12, 31); }) << followMessage;
    QTest::newRow("follow-up FROM after TO") << with([](auto& c) {
        c.followUpFrom = QDate(2007, 3, 6);
        c.followUpTo = QDate(2007, 3, 5);
    }) << followMessage;
    QTest::newRow("last-modified TO before the default")
        << with([](auto& c) { c.lastModifiedTo = QDate(1999, 1, 1); }) << modifiedMessage;
    QTest::newRow("follow-up range checked first") << with([](auto& c) {
        c.followUpTo = QDate(1999, 1, 1);
        c.lastModifiedTo = QDate(1999, 1, 1);
    }) << followMessage;
}

void SearchCriteriaTest::refusals()
{
    QFETCH(SearchCriteria, criteria);
    QFETCH(QString, refusal);
    QCOMPARE(search::buildSearchRequest(criteria).refusal, refusal);
}

void SearchCriteriaTest::filterIsBuiltBeforeTheDateChecks()
{
    SearchCriteria c;
    c.company = QStringLiteral("Acme");
    c.followUpTo = QDate(1990, 1, 1);
    const search::SearchRequest dates = search::buildSearchRequest(c);
    QVERIFY(!dates.refusal.isEmpty());
    QVERIFY(dates.filter.has_value());

    c.clientId = QStringLiteral("abc");
    QVERIFY(!search::buildSearchRequest(c).filter.has_value());
}

void SearchCriteriaTest::numericText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");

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
    QTest::newRow("no-break space is not a blank") << QStringLiteral("\u00A07") << false;
    QTest::newRow("other scripts' digits") << QStringLiteral("\u0663\uFF11") << false;
    QTest::newRow("32,767 digits") << QString(32767, u'9') << true;
    QTest::newRow("32,767 digits around a point") << QString(16383, u'1') + u'.' + QString(16383, u'2') << true;
    QTest::newRow("32,766 digits and a letter") << QString(32766, u'1') + u'x' << false;
}

void SearchCriteriaTest::numericText()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(search::isNumericText(text), numeric);
}

void SearchCriteriaTest::longTextIsCheckedInOnePass()
{
    // Texts as long as the box takes, each refused only at its last character: a
    // check that tries every split of the digit run needs seconds for these.
    const QStringList texts{QString(32766, u'1') + u'x', QString(32765, u'1') + QStringLiteral(" x"),
                            QString(16383, u'1') + u'.' + QString(16382, u'1') + u'x'};
    QElapsedTimer timer;
    timer.start();
    for (const QString& text : texts)
        QVERIFY(!search::isNumericText(text));
    QVERIFY2(timer.elapsed() < 300, qPrintable(QStringLiteral("took %1 ms").arg(timer.elapsed())));
}

QTEST_GUILESS_MAIN(SearchCriteriaTest)
#include "test_search_criteria.moc"
