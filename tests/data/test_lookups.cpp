#include "data/Connection.h"
#include "data/DbError.h"
#include "data/FollowUps.h"
#include "data/Lookups.h"
#include "data/Values.h"
#include "support/TestDatabase.h"

#include <QTest>

class LookupsTest : public QObject {
    Q_OBJECT
private slots:
    void namesTurnIntoIdentifiersAndBack();
    void namesWithQuotesAndPatternCharactersAreLookedUpAsTyped_data();
    void namesWithQuotesAndPatternCharactersAreLookedUpAsTyped();
    void cityNameInTwoCountriesGivesTheFirstRow();
    void missingRowsAreReportedByName();
    void connectionRules();
    void followUpsAreCountedForTheGivenDayOnly();
};

namespace {

qint16 countryId(TestDatabase& db, const QString& name)
{
    return static_cast<qint16>(
        db.query(QStringLiteral("select CountryID from Country where CountryName = ?"), {name}).field(0).toInt());
}

} // namespace

void LookupsTest::namesTurnIntoIdentifiersAndBack()
{
    TestDatabase db;
    QCOMPARE(data::GetStatusId(QStringLiteral("New Lead")), qint16(1));
    QCOMPARE(data::GetCityId(QStringLiteral("Bangalore")), qint16(20));
    QVERIFY(!data::isConnectionOpen());
    data::ConnectionScope connection;
    QCOMPARE(data::GetStatusName(1), QStringLiteral("New Lead"));
    QVERIFY(data::isConnectionOpen());
}

void LookupsTest::namesWithQuotesAndPatternCharactersAreLookedUpAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("single quote") << QStringLiteral("Talk's on");
    QTest::newRow("SQL fragment") << QStringLiteral("x' OR '1'='1");
    QTest::newRow("pattern characters") << QStringLiteral("100% #1 _a_");
    QTest::newRow("unicode") << QStringLiteral("Zürich – Ōsaka");
}

void LookupsTest::namesWithQuotesAndPatternCharactersAreLookedUpAsTyped()
{
    QFETCH(QString, name);
    TestDatabase db;
    db.execute(QStringLiteral("insert into Status (Status) values (?)"), {name});
    db.execute(QStringLiteral("insert into City (CityName, CountryID) values (?, ?)"), {name, 1});
    const qint16 statusId = data::GetStatusId(name);
    const qint16 cityId = data::GetCityId(name);
    QCOMPARE(db.query(QStringLiteral("select Status from Status where StatusID = ?"), {statusId}).text("Status"), name);
    QCOMPARE(db.query(QStringLiteral("select CityName from City where CityID = ?"), {cityId}).text("CityName"), name);
    // A fragment must not widen the match to some other row.
    QVERIFY(statusId > 10);
}

void LookupsTest::cityNameInTwoCountriesGivesTheFirstRow()
{
    TestDatabase db;
    const qint16 india = countryId(db, QStringLiteral("India"));
    const qint16 france = countryId(db, QStringLiteral("France"));
    db.execute(QStringLiteral("insert into City (CityName, CountryID) values (?, ?)"),
               {QStringLiteral("Twinsville"), india});
    db.execute(QStringLiteral("insert into City (CityName, CountryID) values (?, ?)"),
               {QStringLiteral("Twinsville"), france});
    const qint16 first = static_cast<qint16>(
        db.query(QStringLiteral("select min(CityID) from City where CityName = 'Twinsville'")).field(0).toInt());
    QCOMPARE(data::GetCityId(QStringLiteral("Twinsville")), first);
}

void LookupsTest::missingRowsAreReportedByName()
{
    TestDatabase db;
    try {
        data::GetStatusId(QStringLiteral("No Such Status"));
        QFAIL("a missing status gave an identifier");
    } catch (const data::MissingRowError& error) {
        QVERIFY(error.message().contains(QStringLiteral("No Such Status")));
    }
    QVERIFY(!data::isConnectionOpen());
    try {
        data::GetCityId(QStringLiteral("Atlantis"));
        QFAIL("a missing city gave an identifier");
    } catch (const data::MissingRowError& error) {
        QVERIFY(error.message().contains(QStringLiteral("Atlantis")));
    }
    QVERIFY(!data::isConnectionOpen());
    data::ConnectionScope connection;
    QVERIFY_THROWS_EXCEPTION(data::MissingRowError, data::GetStatusName(9999));
}

void LookupsTest::connectionRules()
{
    TestDatabase db;
    // The name lookups open the connection themselves, so an open one is a caller's fault...
    {
        data::ConnectionScope connection;
        QVERIFY_THROWS_EXCEPTION(data::DbError, data::GetStatusId(QStringLiteral("New Lead")));
    }
    // ...while the readers need it open.
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::readStatuses());
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::GetStatusName(1));
}

void LookupsTest::followUpsAreCountedForTheGivenDayOnly()
{
    TestDatabase db;
    const QDate day(2026, 3, 5);
    for (const auto& followUp :
         {std::optional<QDate>(day), std::optional<QDate>(day), std::optional<QDate>(day.addDays(1)),
          std::optional<QDate>(day.addDays(-1)), std::optional<QDate>()}) {
        const qint64 id = db.addClient(QStringLiteral("Client"), QStringLiteral("Company"));
        db.execute(QStringLiteral("update ClientDetails set FollowUpOn = ? where ClientID = ?"),
                   {data::sqlDate(followUp), id});
    }
    data::ConnectionScope connection;
    QCOMPARE(data::countFollowUpsOn(day), qint64(2));
    QCOMPARE(data::countFollowUpsOn(day.addDays(7)), qint64(0));
}

QTEST_GUILESS_MAIN(LookupsTest)
#include "test_lookups.moc"
