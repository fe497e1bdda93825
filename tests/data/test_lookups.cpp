/*
 * Checks that counting follow-ups for a day counts only clients whose follow-up date is exactly
 * that day. Clients due the day before or after, and clients with no follow-up date, are not
 * counted.
 */
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Values.h"
#include "data/followups/FollowUps.h"
#include "data/lists/Lookups.h"
#include "support/TestDatabase.h"

#include <QTest>

class LookupsTest : public QObject {
    Q_OBJECT
private slots:
    void followUpsAreCountedForTheGivenDayOnly();
};

void LookupsTest::followUpsAreCountedForTheGivenDayOnly()
{
    TestDatabase db;
    const QDate day(2026, 3, 5);
    // There are five clients: two due on the day, one the day after, one the day before, and one
    // with no follow-up. So the day itself must count 2, and a day a week later must count 0.
    for (const auto& followUp :
         {std::optional<QDate>(day), std::optional<QDate>(day), std::optional<QDate>(day.addDays(1)),
          std::optional<QDate>(day.addDays(-1)), std::optional<QDate>()}) {
        const qint64 id = db.addClient(QStringLiteral("Client"), QStringLiteral("Company"));
        db.execute(QStringLiteral("update ClientDetails set FollowUpOn = ? where ClientID = ?"),
                   {data::sqlDate(followUp), id});
    }
    data::ConnectionScope connection;
    QCOMPARE(data::countFollowUpsOn(connection, day), qint64(2));
    QCOMPARE(data::countFollowUpsOn(connection, day.addDays(7)), qint64(0));
}

QTEST_GUILESS_MAIN(LookupsTest)
#include "test_lookups.moc"
