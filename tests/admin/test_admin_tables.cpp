/*
 * Runs the city, status and account statements behind the administration screens against an
 * unseeded database. Each case runs twice, once through native SQLite and once through ODBC. It
 * checks that writes land on the intended rows and that writes to absent rows raise
 * data::MissingRowError.
 */
#include "data/accounts/AccountTable.h"
#include "data/accounts/PasswordHash.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/lists/CityTable.h"
#include "data/lists/StatusTable.h"
#include "support/TestDatabase.h"

#include <QTest>

// The statements behind the administration screens, through both drivers.
class AdminTablesTest : public QObject {
    Q_OBJECT
private slots:
    void writesReachTheRightRows_data();
    void writesReachTheRightRows();
    // Reuses the driver rows, so the missing-row check also runs through both drivers.
    void vanishedRowsAreReported_data() { writesReachTheRightRows_data(); }
    void vanishedRowsAreReported();
};

void AdminTablesTest::writesReachTheRightRows_data()
{
    QTest::addColumn<bool>("forceOdbc");
    QTest::newRow("native SQLite") << false;
    QTest::newRow("ODBC") << true;
}

void AdminTablesTest::writesReachTheRightRows()
{
    QFETCH(bool, forceOdbc);
    TestDatabase db({.seedRows = false, .forceOdbc = forceOdbc});
    // Gives the cities added below countries 1 and 2 to belong to.
    db.execute(QStringLiteral("insert into Country (CountryName) values ('A'), ('B')"));
    data::ConnectionScope connection;

    data::addCity(connection, 1, QStringLiteral(""));
    // A name with an apostrophe must come back unchanged.
    data::addCity(connection, 2, QStringLiteral("O'Hare"));
    // The empty name is a name; only a null one is left out.
    QCOMPARE(data::readCityNames(connection, 1), QStringList{QString()});
    QCOMPARE(data::readCityNames(connection, 2), QStringList{QStringLiteral("O'Hare")});

    const qint64 first = data::addStatus(connection, QStringLiteral("One"));
    const qint64 second = data::addStatus(connection, QStringLiteral("Two"));
    // Status ids come out consecutive, so the second insert's id is one past the first's.
    QCOMPARE(second, first + 1);
    // The rename takes a 16-bit id; renaming the first status must leave the second untouched,
    // which the read below confirms.
    data::renameStatus(connection, static_cast<qint16>(first), QStringLiteral("Uno"));
    const std::vector<data::StatusWithClients> statuses = data::readStatusesWithClients(connection);
    QCOMPARE(statuses.size(), std::size_t(2));
    QCOMPARE(statuses[0].name, QStringLiteral("Uno"));
    QCOMPARE(statuses[1].name, QStringLiteral("Two"));

    const qint64 id =
        data::addAccount(connection, QStringLiteral("kim"), QStringLiteral("pw"), QStringLiteral("Normal User"));
    // The new name and type go in with an empty password.
    data::updateAccount(connection, static_cast<qint16>(id), QStringLiteral("kim2"), QString(),
                        QStringLiteral("Administrator"));
    const std::vector<data::AccountListing> accounts = data::readAccounts(connection);
    // Two accounts come back, with kim2 at index 1, so one account is already there before the
    // test adds its own.
    QCOMPARE(accounts.size(), std::size_t(2));
    QCOMPARE(accounts[1].userName, QStringLiteral("kim2"));
    QCOMPARE(accounts[1].userType, QStringLiteral("Administrator"));
}

void AdminTablesTest::vanishedRowsAreReported()
{
    QFETCH(bool, forceOdbc);
    TestDatabase db({.seedRows = false, .forceOdbc = forceOdbc});
    data::ConnectionScope connection;
    // Id 77 names no row in the unseeded database.
    QVERIFY_THROWS_EXCEPTION(data::MissingRowError, data::renameStatus(connection, 77, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(data::MissingRowError, data::updateAccount(connection, 77, QStringLiteral("x"),
                                                                        QStringLiteral("pw"), QStringLiteral("y")));
}

QTEST_GUILESS_MAIN(AdminTablesTest)
#include "test_admin_tables.moc"
