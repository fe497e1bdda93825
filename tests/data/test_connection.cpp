/*
 * Tests the shared database connection layer through its public calls, most cases once with the
 * native Qt driver and once through ODBC, picked by a forceOdbc data column. Each test builds a
 * TestDatabase, works inside a ConnectionScope and, where it matters, a Transaction, then reads
 * back through the TestDatabase helpers, which open and close the connection themselves. The one
 * connection is the shared state between calls, so many tests end by checking that
 * isConnectionOpen is false after an error, a throw or a finished scope. The file-locking and
 * file-content tests are skipped on PostgreSQL because they work on the database file itself.
 */
#include "core/LoginCheck.h"
#include "data/accounts/LoginData.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/lists/CityTable.h"
#include "data/schema/TableRows.h"
#include "support/HeldWriteLock.h"
#include "support/ReadOnlyAccess.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <stdexcept>

// Lets QTest data columns and QFETCH carry these two enum types.
Q_DECLARE_METATYPE(data::DbFailure)
Q_DECLARE_METATYPE(ReadOnlyAccess::Part)

namespace {

// Sends later connections through the chosen driver, so a test can write with one driver and read
// with the other.
void useDriver(bool forceOdbc)
{
    data::ConnectionSettings settings;
    settings.forceOdbc = forceOdbc;
    data::configureConnection(settings);
}

// Every behaviour of the shared connection must hold for both Qt drivers.
void addDriverColumn()
{
    QTest::addColumn<bool>("forceOdbc");
}

} // namespace

// Each slot with a _data twin runs once per row of that twin's table.
class ConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void openingWhileOpenFailsAndKeepsTheOpenConnection();
    void scopeClosesWhenWorkThrows();
    void failingStatementLeavesConnectionClosed_data();
    void failingStatementLeavesConnectionClosed();
    void missingDatabaseFileFailsWithoutCreatingOne_data();
    void missingDatabaseFileFailsWithoutCreatingOne();
    void parametersRoundTripUntouched_data();
    void parametersRoundTripUntouched();
    void insertRowReturnsTheNumberedIdentifier_data();
    void insertRowReturnsTheNumberedIdentifier();
    void datesTimesAndNullsRoundTrip_data();
    void datesTimesAndNullsRoundTrip();
    void columnAndTableNamesIgnoreCase_data();
    void columnAndTableNamesIgnoreCase();
    void transactionKeepsAllOrNothing_data();
    void transactionKeepsAllOrNothing();
    void writeAfterReadWaitsOutAnotherWriter_data();
    void writeAfterReadWaitsOutAnotherWriter();
    void lockOutlastingTheBusyTimeoutIsReportedAsBusy();
    void readOnlyDatabaseIsReadButNeverWritten_data();
    void readOnlyDatabaseIsReadButNeverWritten();
    void unusableDatabaseFileIsExplained_data();
    void unusableDatabaseFileIsExplained();
};

// A second scope while one is open must throw DbError and leave the first connection working,
// which the count query then shows.
void ConnectionTest::openingWhileOpenFailsAndKeepsTheOpenConnection()
{
    TestDatabase db;
    data::ConnectionScope outer;
    QVERIFY_THROWS_EXCEPTION(data::DbError, data::ConnectionScope inner);
    QVERIFY(data::isConnectionOpen());
    // count yields the single value selected, here the number of Status rows with id 1.
    QCOMPARE(data::count("select count(*) from Status where StatusID = ?", {1}), 1);
}

// The scope's destructor closes the connection while the runtime_error unwinds; the plain open and
// close pair afterwards shows the closed state is a normal one to reopen from.
void ConnectionTest::scopeClosesWhenWorkThrows()
{
    TestDatabase db;
    try {
        data::ConnectionScope connection;
        throw std::runtime_error("a handler's own failure");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(!data::isConnectionOpen());
    data::OpenDBConnection();
    data::CloseDBConnection();
    QVERIFY(!data::isConnectionOpen());
}

// Three kinds of failing statement for each driver give six rows.
void ConnectionTest::failingStatementLeavesConnectionClosed_data()
{
    addDriverColumn();
    QTest::addColumn<QString>("statement");
    for (bool odbc : {false, true}) {
        const char* driver = odbc ? "ODBC" : "native";
        QTest::addRow("%s, unknown table", driver) << odbc << "select * from NoSuchTable";
        QTest::addRow("%s, malformed", driver) << odbc << "select from where";
        QTest::addRow("%s, unknown column", driver) << odbc << "update Status set NoSuchColumn = 1";
    }
}

void ConnectionTest::failingStatementLeavesConnectionClosed()
{
    QFETCH(bool, forceOdbc);
    QFETCH(QString, statement);
    // Designated initializers set only the listed TestDatabase options and keep the rest at their
    // defaults.
    TestDatabase db({.forceOdbc = forceOdbc});
    try {
        data::ConnectionScope connection;
        data::execute(statement);
        // Reached only if execute returned without throwing.
        QFAIL("the statement should have failed");
    } catch (const data::DbError& error) {
        // The message is checked only for being non-empty, since its wording belongs to the
        // driver.
        QVERIFY2(!error.message().isEmpty(), "the driver's text travels with the error");
    }
    QVERIFY(!data::isConnectionOpen());
    // The next handler opens it as usual.
    QCOMPARE(db.count("select count(*) from Status where StatusID = ?", {1}), 1);
}

void ConnectionTest::missingDatabaseFileFailsWithoutCreatingOne_data()
{
    addDriverColumn();
    QTest::newRow("native") << false;
    QTest::newRow("ODBC") << true;
}

// createFile false leaves no database file, so the first statement must fail, leave the connection
// closed and not create an empty file in its place.
void ConnectionTest::missingDatabaseFileFailsWithoutCreatingOne()
{
    if (TestDatabase::onPostgreSql())
        QSKIP("how a database file is opened and locked");
    QFETCH(bool, forceOdbc);
    TestDatabase db({.forceOdbc = forceOdbc, .createFile = false});
    QVERIFY_THROWS_EXCEPTION(data::DbError, db.count("select count(*) from Status"));
    QVERIFY(!data::isConnectionOpen());
    // An empty file would pass for the supplied database at the next start.
    QVERIFY(!QFileInfo::exists(db.databaseFile()));
}

void ConnectionTest::parametersRoundTripUntouched_data()
{
    addDriverColumn();
    QTest::newRow("native") << false;
    QTest::newRow("ODBC") << true;
}

void ConnectionTest::parametersRoundTripUntouched()
{
    QFETCH(bool, forceOdbc);
    TestDatabase db({.seedRows = false, .forceOdbc = forceOdbc});
    // Quotes, percent signs, a hash, CR LF and SQL-like text must come back unchanged, which holds
    // only if the values travel as bound parameters rather than inside the statement text.
    const QString tricky =
        QStringLiteral("O'Brien #1 100% \"quoted\"\r\nsecond line ' OR '1'='1; drop table Status --");
    const qint64 id = db.addClient(tricky, QStringLiteral("50% off #03/05/2007# 'Ltd'"));
    const data::RecordSet rs =
        db.query(QStringLiteral("select clientname, COMPANY from ClientDetails where ClientID = ?"), {id});
    QCOMPARE(rs.text(QStringLiteral("ClientName")), tricky);
    QCOMPARE(rs.text(QStringLiteral("company")), QStringLiteral("50% off #03/05/2007# 'Ltd'"));
    QCOMPARE(db.count("select count(*) from ClientDetails where ClientName = ?", {tricky}), 1);
    // Only the whole string matches: the prefix up to the first quote finds no row.
    QCOMPARE(db.count("select count(*) from ClientDetails where ClientName = ?", {"O'Brien"}), 0);
    // query and count close the connection they opened.
    QVERIFY(!data::isConnectionOpen());
}

void ConnectionTest::insertRowReturnsTheNumberedIdentifier_data()
{
    addDriverColumn();
    QTest::newRow("native") << false;
    QTest::newRow("ODBC") << true;
}

// Two clients added in a row get consecutive identifiers, e.g. 5 and then 6.
void ConnectionTest::insertRowReturnsTheNumberedIdentifier()
{
    QFETCH(bool, forceOdbc);
    TestDatabase db({.forceOdbc = forceOdbc});
    const qint64 first = db.addClient("First", "A");
    const qint64 second = db.addClient("Second", "B");
    QVERIFY(first > 0);
    QCOMPARE(second, first + 1);
    QCOMPARE(db.query("select ClientName from ClientDetails where ClientID = ?", {second}).text("ClientName"),
             QStringLiteral("Second"));
    // Status numbering goes on after the seeded rows.
    data::ConnectionScope connection;
    // insertRow returns the identifier of the new row, which must equal the StatusID found for
    // that status text.
    const qint64 status = data::insertRow("Status", {"Status"}, {"Parked"});
    QCOMPARE(data::count("select StatusID from Status where Status = ?", {"Parked"}), status);
}

void ConnectionTest::datesTimesAndNullsRoundTrip_data()
{
    // Four rows cover every pairing of writing driver and reading driver.
    QTest::addColumn<bool>("writeWithOdbc");
    QTest::addColumn<bool>("readWithOdbc");
    // Written by one driver and read by the other: both must see the same stored text.
    QTest::newRow("native to native") << false << false;
    QTest::newRow("native to ODBC") << false << true;
    QTest::newRow("ODBC to native") << true << false;
    QTest::newRow("ODBC to ODBC") << true << true;
}

void ConnectionTest::datesTimesAndNullsRoundTrip()
{
    // Garbled date text is written later on, and only SQLite accepts it.
    if (TestDatabase::onPostgreSql())
        QSKIP("unreadable text in date columns: only SQLite takes it");
    QFETCH(bool, writeWithOdbc);
    QFETCH(bool, readWithOdbc);
    TestDatabase db({.seedRows = false, .forceOdbc = writeWithOdbc});
    const QDate leapDay(2008, 2, 29);
    const QTime lateAfternoon(16, 45);
    const QTime midnight(0, 0);
    qint64 dated = 0;
    qint64 atMidnight = 0;
    {
        data::ConnectionScope connection;
        // sqlDate(std::nullopt) and nullText() must both be stored as NULL, which the loop below
        // checks.
        dated = data::insertRow(
            "ClientDetails", {"ClientName", "FollowUpOn", "FollowUpTime", "LastModifiedOn", "ProposalSentOn", "Phone"},
            {"Dated", data::sqlDate(leapDay), data::sqlTime(lateAfternoon), data::sqlDate(std::nullopt),
             data::sqlDate(QDate(1999, 12, 31)), data::nullText()});
        // Clearing a date that was set.
        data::execute("update ClientDetails set ProposalSentOn = ? where ClientID = ?",
                      {data::sqlDate(QDate()), dated});
        // Midnight is a time of day, not an empty one.
        atMidnight = data::insertRow("ClientDetails", {"ClientName", "FollowUpOn", "FollowUpTime"},
                                     {"Midnight", data::sqlDate(QDate(2000, 1, 1)), data::sqlTime(midnight)});
    }

    // Every read from here on goes through the other driver when the row asks for it.
    useDriver(readWithOdbc);
    const data::RecordSet rs = db.query("select * from ClientDetails where ClientID = ?", {dated});
    QCOMPARE(data::toDate(rs.field("FollowUpOn")), std::optional<QDate>(leapDay));
    QCOMPARE(data::toTime(rs.field("FollowUpTime")), std::optional<QTime>(lateAfternoon));
    // DemoGivenOn is never written, so it is NULL by default; the other three were written as
    // nulls.
    for (const char* column : {"LastModifiedOn", "ProposalSentOn", "DemoGivenOn", "Phone"})
        QVERIFY2(rs.isNull(column), column);
    // A NULL date converts to no date at all, not to an invalid QDate.
    QCOMPARE(data::toDate(rs.field("ProposalSentOn")), std::nullopt);
    QCOMPARE(rs.text("Phone"), QString());
    const data::RecordSet midnightRow = db.query("select * from ClientDetails where ClientID = ?", {atMidnight});
    QCOMPARE(data::toDate(midnightRow.field("FollowUpOn")), std::optional<QDate>(QDate(2000, 1, 1)));
    QCOMPARE(data::toTime(midnightRow.field("FollowUpTime")), std::optional<QTime>(midnight));
    // A stored text that is no date or time (left by another program) reads as none.
    const qint64 garbled = db.addClient("Garbled", "Co");
    // Writes plain text that is no date or time straight into the date and time columns.
    db.execute("update ClientDetails set FollowUpOn = ?, FollowUpTime = ? where ClientID = ?",
               {"soon", "later", garbled});
    const data::RecordSet garbledRow = db.query("select * from ClientDetails where ClientID = ?", {garbled});
    QCOMPARE(data::toDate(garbledRow.field("FollowUpOn")), std::nullopt);
    QCOMPARE(data::toTime(garbledRow.field("FollowUpTime")), std::nullopt);
    // Stored as ISO text, so date conditions compare the way the calendar does.
    QCOMPARE(db.count("select count(*) from ClientDetails where FollowUpOn between ? and ?",
                      {data::sqlDate(QDate(2008, 2, 1)), data::sqlDate(QDate(2008, 3, 1))}),
             1);
}

void ConnectionTest::columnAndTableNamesIgnoreCase_data()
{
    addDriverColumn();
    QTest::newRow("native") << false;
    QTest::newRow("ODBC") << true;
}

void ConnectionTest::columnAndTableNamesIgnoreCase()
{
    QFETCH(bool, forceOdbc);
    TestDatabase db({.forceOdbc = forceOdbc});
    // The third argument is the status the checks read back as StatusID 1.
    const qint64 id = db.addClient("Case", "Co", 1);
    // Three casings of the statement, each read with three casings of the field name, give nine
    // checks per driver.
    for (const QString& sql : {QStringLiteral("select statusid from clientdetails where clientid = ?"),
                               QStringLiteral("select StatusId from Clientdetails where ClientID = ?"),
                               QStringLiteral("SELECT STATUSID FROM CLIENTDETAILS WHERE CLIENTID = ?")}) {
        const data::RecordSet rs = db.query(sql, {id});
        for (const QString& name : {QStringLiteral("StatusID"), QStringLiteral("Statusid"), QStringLiteral("statusid")})
            QCOMPARE(rs.field(name).toInt(), 1);
    }
}

// Commit, a thrown error and a failing later statement, for each driver: six rows.
void ConnectionTest::transactionKeepsAllOrNothing_data()
{
    addDriverColumn();
    QTest::addColumn<QString>("ending");
    for (bool odbc : {false, true}) {
        const char* driver = odbc ? "ODBC" : "native";
        QTest::addRow("%s, committed", driver) << odbc << "commit";
        QTest::addRow("%s, handler throws", driver) << odbc << "throw";
        QTest::addRow("%s, later statement fails", driver) << odbc << "fail";
    }
}

// Only the commit row keeps the renamed client and the new Status row; in the throw and fail rows
// the transaction ends uncommitted and both writes must be gone.
void ConnectionTest::transactionKeepsAllOrNothing()
{
    QFETCH(bool, forceOdbc);
    QFETCH(QString, ending);
    TestDatabase db({.forceOdbc = forceOdbc});
    const qint64 id = db.addClient("Before", "Co");
    try {
        data::ConnectionScope connection;
        data::Transaction transaction;
        data::execute("update ClientDetails set ClientName = ? where ClientID = ?", {"After", id});
        data::insertRow("Status", {"Status"}, {"Half written"});
        if (ending == QLatin1String("throw"))
            throw std::runtime_error("the handler gave up");
        if (ending == QLatin1String("fail"))
            data::execute("insert into NoSuchTable values (?)", {1});
        transaction.commit();
    } catch (const std::exception&) {
    }
    QVERIFY(!data::isConnectionOpen());
    // The expected results hinge only on whether the ending was commit.
    const bool kept = ending == QLatin1String("commit");
    QCOMPARE(db.query("select ClientName from ClientDetails where ClientID = ?", {id}).text("ClientName"),
             kept ? QStringLiteral("After") : QStringLiteral("Before"));
    QCOMPARE(db.count("select count(*) from Status where Status = ?", {"Half written"}), kept ? 1 : 0);
}

void ConnectionTest::writeAfterReadWaitsOutAnotherWriter_data()
{
    addDriverColumn();
    QTest::newRow("native") << false;
    QTest::newRow("ODBC") << true;
}

// Adding a city first reads the country's cities, then writes, in one transaction:
// it must wait for another program's write as long as a lone statement would.
void ConnectionTest::writeAfterReadWaitsOutAnotherWriter()
{
    // The lock is taken on the database file, which a server database does not have.
    if (TestDatabase::onPostgreSql())
        QSKIP("how a database file is opened and locked");
    QFETCH(bool, forceOdbc);
    TestDatabase db({.forceOdbc = forceOdbc});
    // The city goes to country 1, so the test relies on that country being present in the
    // database.
    const qint16 country = 1;
    QElapsedTimer clock;
    {
        // Another holder keeps the file's write lock for 800 ms; the transaction reads the city
        // names first and then writes, and must wait for the lock instead of failing.
        HeldWriteLock otherProgram(db.databaseFile(), std::chrono::milliseconds(800));
        clock.start();
        data::ConnectionScope connection;
        data::Transaction transaction;
        QVERIFY(!data::readCityNames(connection, country).contains(QStringLiteral("Waited Town")));
        data::addCity(connection, country, QStringLiteral("Waited Town"));
        transaction.commit();
    }
    // 500 ms, below the lock's 800 ms, leaves room for the lock to be released a little early.
    QVERIFY2(clock.elapsed() >= 500, "the transaction waited for the other writer");
    QCOMPARE(db.count("select count(*) from City where CityName = ?", {"Waited Town"}), 1);
}

void ConnectionTest::lockOutlastingTheBusyTimeoutIsReportedAsBusy()
{
    if (TestDatabase::onPostgreSql())
        QSKIP("how a database file is opened and locked");
    TestDatabase db;
    data::ConnectionSettings settings;
    // 300 ms is far shorter than the lock, which is held until the end of the test.
    settings.busyTimeoutMs = 300;
    data::configureConnection(settings);
    // With no duration given, the lock lasts as long as this object, here until the function
    // returns.
    HeldWriteLock otherProgram(db.databaseFile());
    QElapsedTimer clock;
    clock.start();
    try {
        data::ConnectionScope connection;
        data::Transaction transaction;
        data::addCity(connection, 1, QStringLiteral("Never Stored"));
        transaction.commit();
        QFAIL("the other program holds the lock throughout");
    } catch (const data::DbError& error) {
        QCOMPARE(error.failure(), data::DbFailure::Busy);
        // The message has to say that the database was locked, as well as the failure kind being
        // Busy.
        QVERIFY2(error.message().contains(QLatin1String("locked")), qPrintable(error.message()));
    }
    // At least 250 ms against the 300 ms timeout shows it waited before giving up.
    QVERIFY2(clock.elapsed() >= 250, "it waited the busy timeout first");
    QVERIFY(!data::isConnectionOpen());
}

void ConnectionTest::readOnlyDatabaseIsReadButNeverWritten_data()
{
    // The file itself or its folder is made read-only for the length of the scope.
    QTest::addColumn<ReadOnlyAccess::Part>("readOnlyPart");
    QTest::newRow("file") << ReadOnlyAccess::Part::File;
    QTest::newRow("folder") << ReadOnlyAccess::Part::Folder;
}

void ConnectionTest::readOnlyDatabaseIsReadButNeverWritten()
{
    if (TestDatabase::onPostgreSql())
        QSKIP("how a database file is opened and locked");
    QFETCH(ReadOnlyAccess::Part, readOnlyPart);
    TestDatabase db;
    const qint64 client = db.addClient("Kept", "Co");
    {
        ReadOnlyAccess readOnly(db, readOnlyPart);
        // Reading still works: the login check and the count both succeed while writes are
        // refused.
        QVERIFY(core::checkLogin(QStringLiteral("admin"), TestDatabase::adminPassword()).matched);
        QCOMPARE(db.count("select count(*) from ClientDetails where ClientName = ?", {"Kept"}), 1);
        QVERIFY(data::isDatabaseReadOnly());
        // Writing inside a transaction and as a lone statement must both fail with ReadOnly and
        // leave the connection closed.
        for (const char* write : {"transaction", "statement"}) {
            try {
                data::ConnectionScope connection;
                if (qstrcmp(write, "transaction") == 0) {
                    data::Transaction transaction;
                    data::execute("update ClientDetails set ClientName = ? where ClientID = ?", {"Changed", client});
                    transaction.commit();
                } else {
                    data::execute("update ClientDetails set ClientName = ? where ClientID = ?", {"Changed", client});
                }
                QFAIL(write);
            } catch (const data::DbError& error) {
                QVERIFY2(error.failure() == data::DbFailure::ReadOnly, qPrintable(error.message()));
            }
            QVERIFY(!data::isConnectionOpen());
        }
    }
    // Writable again, it is written again.
    db.execute("update ClientDetails set ClientName = ? where ClientID = ?", {"Changed", client});
    QVERIFY(!data::isDatabaseReadOnly());
    QCOMPARE(db.query("select ClientName from ClientDetails where ClientID = ?", {client}).text("ClientName"),
             QStringLiteral("Changed"));
}

void ConnectionTest::unusableDatabaseFileIsExplained_data()
{
    addDriverColumn();
    QTest::addColumn<QByteArray>("contents"); // "-" removes the file
    QTest::addColumn<data::DbFailure>("expected");
    using F = data::DbFailure;
    for (bool odbc : {false, true}) {
        const char* driver = odbc ? "ODBC" : "native";
        // A missing file, a file of zero bytes and a file of text give three distinct failure
        // kinds.
        QTest::addRow("%s, missing", driver) << odbc << QByteArray("-") << F::MissingFile;
        QTest::addRow("%s, zero bytes", driver) << odbc << QByteArray() << F::NotProgramDatabase;
        // 200 copies of a 25-byte text make a 5000-byte file that is not a database.
        QTest::addRow("%s, not a database", driver)
            << odbc << QByteArray("Name,Company\nAda,Engines\n").repeated(200) << F::DamagedFile;
    }
}

void ConnectionTest::unusableDatabaseFileIsExplained()
{
    if (TestDatabase::onPostgreSql())
        QSKIP("how a database file is opened and locked");
    QFETCH(bool, forceOdbc);
    QFETCH(QByteArray, contents);
    QFETCH(data::DbFailure, expected);
    TestDatabase db({.forceOdbc = forceOdbc});
    // The file is removed first, so "-" leaves nothing there and an empty QByteArray leaves a
    // zero-byte file; the QFile closes at the end of its block, before the connection opens.
    QFile::remove(db.databaseFile());
    if (contents != "-") {
        QFile file(db.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    try {
        data::ConnectionScope connection;
        // Reading the logins is the first thing the connection does, and it must throw.
        data::readLoginRows(connection);
        QFAIL("the file holds no logins");
    } catch (const data::DbError& error) {
        QVERIFY2(error.failure() == expected, qPrintable(error.message()));
        // Each of the three failure kinds tested here must have a non-empty message for the user.
        QVERIFY(!data::failureMessage(error.failure()).isEmpty());
    }
    QVERIFY(!data::isConnectionOpen());
    // Nothing was made of it: a missing file stays missing, a broken one unchanged.
    QCOMPARE(QFileInfo::exists(db.databaseFile()), contents != "-");
    if (contents != "-") {
        QFile file(db.databaseFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes must match exactly, so opening the file changed none of them.
        QCOMPARE(file.readAll(), contents);
    }
}

// A guiless main: no test here builds a widget.
QTEST_GUILESS_MAIN(ConnectionTest)
#include "test_connection.moc"
