#include "data/ClientResults.h"
#include "data/Connection.h"
#include "data/SearchFilter.h"
#include "support/TestDatabase.h"

#include <QTest>

using F = data::SearchField;
using M = data::SearchMatch;

Q_DECLARE_METATYPE(data::SearchFilter)
Q_DECLARE_METATYPE(data::Engine)

class SearchFilterTest : public QObject {
    Q_OBJECT
private slots:
    void conditionForEachEngine_data();
    void conditionForEachEngine();
    void typedTextMatches_data();
    void typedTextMatches();
    void clientIdentifiers_data();
    void clientIdentifiers();
};

namespace {

data::SearchFilter one(F field, M match, const QVariantList& values)
{
    return data::SearchFilter{{{field, match, values}}};
}

// The client names the filter finds, sorted.
QStringList namesFound(const data::SearchFilter& filter)
{
    QStringList names;
    data::ConnectionScope connection;
    data::readClientResults(filter, [&](const data::ClientResultTexts& row) {
        names << QString::fromUtf8(row[data::ResultColumn::ClientName].toByteArray());
    });
    names.sort();
    return names;
}

} // namespace

void SearchFilterTest::conditionForEachEngine_data()
{
    QTest::addColumn<data::Engine>("engine");
    QTest::addColumn<data::SearchFilter>("filter");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantList>("values");

    const auto sqlite = data::Engine::SQLite;
    const auto postgres = data::Engine::PostgreSQL;
    QTest::newRow("every client") << sqlite << data::SearchFilter{} << QString() << QVariantList{};
    QTest::newRow("prefix: % stays a wildcard, _ and \\ are escaped")
        << sqlite << one(F::Company, M::Prefix, {QStringLiteral("a_b\\%")})
        << QStringLiteral("ClientDetails.Company like ? ESCAPE '\\'") << QVariantList{QStringLiteral("a\\_b\\\\%%")};
    QTest::newRow("contains ignores case with the server's own operator")
        << postgres << one(F::Comments, M::Contains, {QStringLiteral("x")})
        << QStringLiteral("ClientDetails.Comments ilike ? ESCAPE '\\'") << QVariantList{QStringLiteral("%x%")};
    QTest::newRow("suffix; typed blanks kept")
        << sqlite << one(F::CompanyType, M::Suffix, {QStringLiteral(" IT ")})
        << QStringLiteral("ClientDetails.CompanyType like ? ESCAPE '\\'") << QVariantList{QStringLiteral("% IT ")};
    QTest::newRow("lists, dates and the fixed order")
        << postgres
        << data::SearchFilter{{{F::StatusId, M::In, {2, 5}},
                               {F::CountryId, M::In, {7}},
                               {F::LastModifiedOn, M::Between, {QDate(2000, 1, 1), QDate(2007, 3, 9)}}}}
        << QStringLiteral("Status.StatusID in (?,?) and Country.CountryID in (?) and "
                          "ClientDetails.LastModifiedOn between ? and ?")
        << QVariantList{2, 5, 7, QStringLiteral("2000-01-01"), QStringLiteral("2007-03-09")};
    QTest::newRow("follow-ups of one day")
        << sqlite << one(F::FollowUpOn, M::Equals, {QDate(2007, 3, 5)})
        << QStringLiteral("ClientDetails.FollowUpOn = ?") << QVariantList{QStringLiteral("2007-03-05")};
    QTest::newRow("a whole client identifier, however typed")
        << postgres << one(F::ClientId, M::Equals, {12.0}) << QStringLiteral("ClientDetails.ClientID = ?")
        << QVariantList{12};
    QTest::newRow("an identifier no client can have is never bound")
        << postgres << one(F::ClientId, M::Equals, {qint64(1) << 40}) << QStringLiteral("1 = 0") << QVariantList{};
}

void SearchFilterTest::conditionForEachEngine()
{
    QFETCH(data::Engine, engine);
    QFETCH(data::SearchFilter, filter);
    QFETCH(QString, condition);
    QFETCH(QVariantList, values);
    const data::BoundSql rendered = data::searchCondition(filter, data::Dialect(engine));
    QCOMPARE(rendered.text, condition);
    QCOMPARE(rendered.values, values);
}

void SearchFilterTest::typedTextMatches_data()
{
    QTest::addColumn<M>("match");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("_ is only an underscore") << M::Contains << QStringLiteral("a_b") << QStringList{"a_b"};
    QTest::newRow("letter case does not count") << M::Contains << QStringLiteral("A_B") << QStringList{"a_b"};
    QTest::newRow("a backslash is only a backslash")
        << M::Contains << QStringLiteral("\\") << QStringList{"a\\b", "path c:\\"};
    QTest::newRow("text ending in a backslash") << M::Suffix << QStringLiteral(":\\") << QStringList{"path c:\\"};
    QTest::newRow("a backslash before a wildcard stays a backslash")
        << M::Prefix << QStringLiteral("a\\%") << QStringList{"a\\b"};
    QTest::newRow("% typed by the user is a wildcard")
        << M::Prefix << QStringLiteral("50%off") << QStringList{"50 x off", "50% off"};
    QTest::newRow("quotes are text") << M::Contains << QStringLiteral("O'B") << QStringList{"O'Brien"};
}

void SearchFilterTest::typedTextMatches()
{
    QFETCH(M, match);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    TestDatabase db;
    for (const char* name : {"a_b", "axb", "a\\b", "path c:\\", "50% off", "50 x off", "O'Brien"})
        db.addClient(QString::fromUtf8(name), QStringLiteral("Acme"));
    QCOMPARE(namesFound(one(F::ClientName, match, {typed})), found);
}

void SearchFilterTest::clientIdentifiers_data()
{
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<bool>("findsTheSecond");

    QTest::newRow("the identifier") << QVariant(qint64(2)) << true;
    QTest::newRow("written as a decimal") << QVariant(2.0) << true;
    QTest::newRow("a fraction") << QVariant(2.5) << false;
    QTest::newRow("negative") << QVariant(qint64(-2)) << false;
    QTest::newRow("just past the range") << QVariant(qint64(2147483648LL)) << false;
    QTest::newRow("far past the range") << QVariant(qint64(9223372036854775807LL)) << false;
    QTest::newRow("a huge decimal") << QVariant(1e300) << false;
}

void SearchFilterTest::clientIdentifiers()
{
    QFETCH(QVariant, typed);
    QFETCH(bool, findsTheSecond);
    TestDatabase db;
    db.addClient(QStringLiteral("first"), QStringLiteral("Acme"));
    QCOMPARE(db.addClient(QStringLiteral("second"), QStringLiteral("Acme")), qint64(2));
    const QStringList found = namesFound(one(F::ClientId, M::Equals, {typed}));
    QCOMPARE(found, findsTheSecond ? QStringList{"second"} : QStringList{});
}

QTEST_GUILESS_MAIN(SearchFilterTest)
#include "test_search_filter.moc"
