#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Values.h"
#include "support/TestDatabase.h"

#include <QTest>

class ConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void parametersRoundTripUntouched_data();
    void parametersRoundTripUntouched();
    void failingStatementLeavesConnectionClosed();
};

void ConnectionTest::parametersRoundTripUntouched_data()
{
    QTest::addColumn<bool>("forceOdbc");
    QTest::newRow("native SQLite") << false;
    QTest::newRow("ODBC") << true;
}

void ConnectionTest::parametersRoundTripUntouched()
{
    QFETCH(bool, forceOdbc);
    TestDatabase db({.seedRows = false, .forceOdbc = forceOdbc});
    const QString tricky = QStringLiteral("O'Brien #1 100% \"quoted\"\r\nsecond line ' OR '1'='1");
    const qint64 id = db.addClient(tricky, QStringLiteral("Acme"));
    const data::RecordSet rs =
        db.query(QStringLiteral("select clientname, COMPANY from ClientDetails where ClientID = ?"), {id});
    QCOMPARE(rs.text(QStringLiteral("ClientName")), tricky);
    QCOMPARE(rs.text(QStringLiteral("company")), QStringLiteral("Acme"));
    QVERIFY(!data::isConnectionOpen());
}

void ConnectionTest::failingStatementLeavesConnectionClosed()
{
    TestDatabase db;
    QVERIFY_THROWS_EXCEPTION(data::DbError, db.execute(QStringLiteral("select * from NoSuchTable")));
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(db.count(QStringLiteral("select count(*) from Status where StatusID = ?"), {1}), 1);
}

QTEST_GUILESS_MAIN(ConnectionTest)
#include "test_connection.moc"
