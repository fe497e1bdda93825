/*
 * Checks the paths that write client rows: updateClientDetails, addInteraction, deleteClient and
 * addClient, plus the follow-up rows of one day. Each test works on a fresh TestDatabase, and
 * several run twice, on native SQLite and through ODBC. OtherInstance opens a second named
 * connection to the same file to act as another running copy that prepends to the Comments log.
 * This lets the tests check that a write builds on the log as stored when it writes, not on what
 * it read earlier. Version tests set CurrentUser's userName before each write and expect
 * ClientChangedError when the version shown is stale.
 */
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/clients/NewClient.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/followups/FollowUpRows.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <future>
#include <thread>

namespace {

// The Comments log several tests start from. Blocks in a log are separated by CRLF CRLF, and
// prepend() and prependToLog add new blocks on top the same way.
const QString kStoredLog = QStringLiteral("CLIENT ADDED BY :admin\r\nfirst\r\n\r\n");

// Another program instance: its own connection to the same file, as the data
// source would give it, independent of the shared one.
class OtherInstance {
public:
    // The counter gives each connection a distinct name, such as "other-instance-1" then
    // "other-instance-2", so Qt's named connections never collide. With ODBC a fixed data source
    // name is opened instead of the file. The native driver gets a 10-second busy timeout, so it
    // waits on a locked file instead of failing at once. A connection that cannot open aborts the
    // run with qFatal.
    OtherInstance(const QString& databaseFile, bool odbc) : m_name(QStringLiteral("other-instance-%1").arg(++s_counter))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(odbc ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(odbc ? QStringLiteral("Quorvendale") : databaseFile);
        if (!odbc)
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            qFatal("cannot open the other instance's connection: %s", qPrintable(db.lastError().text()));
    }
    // Closes the named connection and then unregisters it. Passing false to database() looks the
    // connection up without reopening it.
    ~OtherInstance()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Returns the registered connection without opening it again; the constructor already opened
    // it.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Puts a block on top of the stored log the way a sound instance does.
    void prependToLog(qint64 clientId, const QString& block)
    {
        QSqlQuery q(db());
        // The concatenation happens inside SQL, so the block lands on top of whatever Comments
        // holds when the statement runs. A failed statement aborts the run.
        q.prepare(QStringLiteral("update ClientDetails set Comments = ? || Comments where ClientID = ?"));
        // Uses the same CRLF CRLF separator as prepend(), so expected logs can be built with
        // prepend().
        q.addBindValue(block + QStringLiteral("\r\n\r\n"));
        q.addBindValue(clientId);
        if (!q.exec())
            qFatal("other instance failed: %s", qPrintable(q.lastError().text()));
    }

private:
    // Shared by every OtherInstance and only ever incremented, so each name is used once per run.
    static inline int s_counter = 0;
    QString m_name;
};

// Rows for a test that runs once on the native driver and once through ODBC.
void bothDrivers()
{
    QTest::addColumn<bool>("odbc");
    QTest::newRow("native SQLite") << false;
    QTest::newRow("ODBC") << true;
}

// Puts a block on top of a log, separated by a blank line: prepend("X", "Y") gives "X\r\n\r\nY".
QString prepend(const QString& block, const QString& log)
{
    return block + QStringLiteral("\r\n\r\n") + log;
}

// Builds the interaction used by several tests: status 2, follow-up on 2007-03-15 at 11:00, and
// last modified on 2007-03-12. The later tests read back these values. Its follow-up time is
// optional and can be reset.
data::InteractionUpdate interaction(qint64 clientId)
{
    return {clientId, 2, QDate(2007, 3, 15), QTime(11, 0), QDate(2007, 3, 12)};
}

} // namespace

class ClientUpdatesTest : public QObject {
    Q_OBJECT
private slots:
    void updateStoresEveryFieldAsShown();
    void updateWithoutFollowUpKeepsTheStoredOne();
    void interactionStoresTextVerbatim();
    void interactionKeepsBlockOfOtherInstance_data();
    void interactionKeepsBlockOfOtherInstance();
    void writerHoldingTheRowIsWaitedFor_data();
    void writerHoldingTheRowIsWaitedFor();
    void everyWriteCountsAsAChangeByItsAuthor();
    void writeOverAnotherChangeIsRefused_data();
    void writeOverAnotherChangeIsRefused();
    void overwriteKeepsTheFieldsOnlyTheOtherChanged();
    void clientGoneMeanwhile_data();
    void clientGoneMeanwhile();
    void deleteRemovesOnlyThatRow_data();
    void deleteRemovesOnlyThatRow();
    void followUpRowsOfOneDay();
    void textWithNulIsRefusedOnEveryPath_data();
    void textWithNulIsRefusedOnEveryPath();
};

void ClientUpdatesTest::updateStoresEveryFieldAsShown()
{
    TestDatabase db;
    const qint64 id = db.addClient(QStringLiteral("Old Name"), QStringLiteral("Old Co"));
    // Every optional text column is given a value first, so the test can see that an emptied field
    // overwrites it.
    db.execute(QStringLiteral("update ClientDetails set Email='a@b', Phone='123', CompanyType='IT', CompanySize='50', "
                              "Designation='CEO', CompanyDescription='desc', Comments=? where ClientID=?"),
               {kStoredLog, id});
    const qint64 other = db.addClient(QStringLiteral("Untouched"), QStringLiteral("Other Co"));

    data::ClientDetailsUpdate update;
    update.clientId = id;
    update.clientName = QStringLiteral("O'Brien \"#1\"");
    update.statusId = 3;
    update.cityId = 21;
    update.followUpOn = QDate(2007, 3, 15);
    update.followUpTime = QTime(15, 7);
    update.lastModifiedOn = QDate(2007, 3, 9);
    // Every other field emptied: stored empty, not kept.
    const QString log = data::updateClientDetails(update).log;
    // With no log function passed, the stored log is returned and kept unchanged.
    QCOMPARE(log, kStoredLog);
    // updateClientDetails opens and closes its own connection, so none is left open afterwards.
    QVERIFY(!data::isConnectionOpen());

    data::RecordSet rs = db.query(QStringLiteral("select * from ClientDetails where ClientID = ?"), {id});
    // The lookup by the lowercase name "clientname" is expected to find the ClientName column.
    QCOMPARE(rs.text(QStringLiteral("clientname")), update.clientName);
    QCOMPARE(rs.field(QStringLiteral("statusid")).toInt(), 3);
    QCOMPARE(rs.field(QStringLiteral("city")).toInt(), 21);
    // Each field left empty in the update must be stored as an empty string, neither null nor its
    // old value.
    for (const char* column :
         {"Email", "Phone", "Company", "CompanyType", "CompanySize", "Designation", "CompanyDescription"}) {
        QVERIFY2(!rs.isNull(QLatin1String(column)), column);
        QVERIFY2(rs.text(QLatin1String(column)).isEmpty(), column);
    }
    // Dates read back as yyyy-MM-dd and times as HH:mm:ss, so QTime(15, 7) is stored as
    // "15:07:00".
    QCOMPARE(rs.text(QStringLiteral("FollowUpOn")), QStringLiteral("2007-03-15"));
    QCOMPARE(rs.text(QStringLiteral("FollowUpTime")), QStringLiteral("15:07:00"));
    QCOMPARE(rs.text(QStringLiteral("LastModifiedOn")), QStringLiteral("2007-03-09"));
    QCOMPARE(rs.text(QStringLiteral("Comments")), kStoredLog);
    // The second client keeps its name, so the update reached only the row with the given
    // ClientID.
    QCOMPARE(db.query(QStringLiteral("select ClientName from ClientDetails where ClientID = ?"), {other})
                 .text(QStringLiteral("ClientName")),
             QStringLiteral("Untouched"));
}

void ClientUpdatesTest::updateWithoutFollowUpKeepsTheStoredOne()
{
    TestDatabase db;
    const qint64 id = db.addClient(QStringLiteral("A"), QStringLiteral("B"));
    // A stored follow-up is set first, so the test can see that an update with no follow-up date
    // or time leaves it as it was.
    db.execute(QStringLiteral("update ClientDetails set FollowUpOn='2007-03-01', FollowUpTime='09:05:00', Comments=? "
                              "where ClientID=?"),
               {kStoredLog, id});
    data::ClientDetailsUpdate update;
    update.clientId = id;
    update.clientName = QStringLiteral("A");
    update.lastModifiedOn = QDate(2007, 3, 9);
    const QString block = QStringLiteral("EVENT CHANGED BY :admin");
    // The log function receives the log as stored, and what it returns is both written to Comments
    // and returned in the result.
    const QString log =
        data::updateClientDetails(update, [&](const QString& stored) { return prepend(block, stored); }).log;
    QCOMPARE(log, prepend(block, kStoredLog));

    data::RecordSet rs = db.query(QStringLiteral("select * from ClientDetails where ClientID = ?"), {id});
    QCOMPARE(rs.text(QStringLiteral("FollowUpOn")), QStringLiteral("2007-03-01"));
    QCOMPARE(rs.text(QStringLiteral("FollowUpTime")), QStringLiteral("09:05:00"));
    QCOMPARE(rs.text(QStringLiteral("Comments")), log);
}

void ClientUpdatesTest::interactionStoresTextVerbatim()
{
    TestDatabase db;
    const qint64 id = db.addClient(QStringLiteral("A"), QStringLiteral("B"));
    db.execute(QStringLiteral("update ClientDetails set FollowUpTime='09:05:00', Comments=? where ClientID=?"),
               {kStoredLog, id});
    // The block contains quotes, a semicolon, an SQL comment marker and a percent sign, and must
    // be stored and returned character for character.
    const QString block = QStringLiteral("COMMENTS ADDED BY :admin\r\nsaid \"it's #1\"; drop table x; --\r\n100%");
    data::InteractionUpdate update = interaction(id);
    // With no follow-up time, the stored 09:05:00 must stay. The status, the follow-up date and
    // the last-modified date are still written.
    update.followUpTime.reset();
    const QString log = data::addInteraction(update, [&](const QString& stored) { return prepend(block, stored); }).log;
    QCOMPARE(log, prepend(block, kStoredLog));

    data::RecordSet rs = db.query(QStringLiteral("select * from ClientDetails where ClientID = ?"), {id});
    QCOMPARE(rs.text(QStringLiteral("Comments")), log);
    QCOMPARE(rs.field(QStringLiteral("StatusID")).toInt(), 2);
    QCOMPARE(rs.text(QStringLiteral("FollowUpOn")), QStringLiteral("2007-03-15"));
    QCOMPARE(rs.text(QStringLiteral("FollowUpTime")), QStringLiteral("09:05:00")); // no time: left alone
    QCOMPARE(rs.text(QStringLiteral("LastModifiedOn")), QStringLiteral("2007-03-12"));
}

void ClientUpdatesTest::interactionKeepsBlockOfOtherInstance_data()
{
    bothDrivers();
}

void ClientUpdatesTest::interactionKeepsBlockOfOtherInstance()
{
    QFETCH(bool, odbc);
    // The reason string explains the skip: OtherInstance opens the database file directly.
    if (TestDatabase::onPostgreSql())
        QSKIP("the other instance opens the database file; the server's writers are tested apart");
    TestDatabase db({.forceOdbc = odbc});
    const qint64 id = db.addClient(QStringLiteral("A"), QStringLiteral("B"));
    db.execute(QStringLiteral("update ClientDetails set Comments=? where ClientID=?"), {kStoredLog, id});

    // This instance shows kStoredLog; the other one records a contact meanwhile.
    {
        // The other instance writes and closes before this one saves. Its block is therefore
        // missing from kStoredLog, the log this instance read.
        OtherInstance other(db.databaseFile(), odbc);
        other.prependToLog(id, QStringLiteral("BLOCK OF THE OTHER INSTANCE"));
    }
    const QString mine = QStringLiteral("BLOCK OF THIS INSTANCE");
    // addInteraction must hand the log as stored now to the function, so both blocks survive.
    const QString log =
        data::addInteraction(interaction(id), [&](const QString& stored) { return prepend(mine, stored); }).log;

    // The expected log stacks three blocks: this instance's block, then the other instance's
    // block, then kStoredLog.
    const QString expected = prepend(mine, prepend(QStringLiteral("BLOCK OF THE OTHER INSTANCE"), kStoredLog));
    QCOMPARE(log, expected);
    QCOMPARE(db.query(QStringLiteral("select Comments from ClientDetails where ClientID=?"), {id})
                 .text(QStringLiteral("Comments")),
             expected);
}

void ClientUpdatesTest::writerHoldingTheRowIsWaitedFor_data()
{
    bothDrivers();
}

void ClientUpdatesTest::writerHoldingTheRowIsWaitedFor()
{
    // The other instance is between its read and its commit while this one writes:
    // this one must wait and then build on the other's log, not on what it read before.
    QFETCH(bool, odbc);
    if (TestDatabase::onPostgreSql())
        QSKIP("the other instance opens the database file; the server's writers are tested apart");
    TestDatabase db({.forceOdbc = odbc});
    const qint64 id = db.addClient(QStringLiteral("A"), QStringLiteral("B"));
    db.execute(QStringLiteral("update ClientDetails set Comments=? where ClientID=?"), {kStoredLog, id});

    // The promise is fulfilled once the other thread has updated the row inside an open
    // transaction. The main thread waits on it, so addInteraction starts while the other write is
    // still uncommitted.
    std::promise<void> holding;
    std::thread other([&] {
        OtherInstance instance(db.databaseFile(), odbc);
        QSqlDatabase conn = instance.db();
        conn.transaction();
        instance.prependToLog(id, QStringLiteral("OTHER"));
        holding.set_value();
        // The other thread holds its transaction for 400 ms before committing. addInteraction must
        // wait through that rather than fail, and then see the committed log.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        conn.commit();
    });
    holding.get_future().wait();
    QString log;
    QString failure;
    // A DbError is caught and reported only after join(). Returning early from a failed check
    // while the thread is still joinable would end the process through std::terminate.
    try {
        log = data::addInteraction(interaction(id), [](const QString& stored) {
                  return prepend(QStringLiteral("MINE"), stored);
              }).log;
    } catch (const data::DbError& error) {
        failure = error.message();
    }
    other.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(log, prepend(QStringLiteral("MINE"), prepend(QStringLiteral("OTHER"), kStoredLog)));
}

void ClientUpdatesTest::everyWriteCountsAsAChangeByItsAuthor()
{
    TestDatabase db;
    const qint64 id = db.addClient(QStringLiteral("A"), QStringLiteral("B"));
    // Reads the row's change record in its own ConnectionScope and dereferences the optional,
    // which assumes the client still exists.
    const auto storedChange = [&] {
        data::ConnectionScope connection;
        return *data::readRowChange(id);
    };
    // A newly added row starts at version 0, with no author and no valid change time.
    QCOMPARE(storedChange().version, 0);
    QVERIFY(storedChange().changedBy.isEmpty());
    QVERIFY(!storedChange().changedAt.isValid());

    // One second is taken off the start time, so changedAt must fall between one second before the
    // first write and now.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Each write records whichever CurrentUser userName is set at the moment it runs, so setting
    // it between writes changes the recorded author.
    data::CurrentUser().userName = QStringLiteral("sales1");
    data::ClientDetailsUpdate update;
    update.clientId = id;
    update.clientName = QStringLiteral("A2");
    const data::ClientWrite saved = data::updateClientDetails(update);
    // Each write reports the version it replaced and the version it stored, one higher: the save
    // goes 0 to 1, and the interaction goes 1 to 2.
    QCOMPARE(saved.versionBefore, 0);
    QCOMPARE(saved.version, 1);
    data::CurrentUser().userName = QStringLiteral("sales2");
    // An identity log function is passed, so this write changes no log text. It still counts as a
    // change by sales2.
    const data::ClientWrite added = data::addInteraction(interaction(id), [](const QString& s) { return s; });
    QCOMPARE(added.versionBefore, 1);
    QCOMPARE(added.version, 2);

    const data::RowChange change = storedChange();
    QCOMPARE(change.version, 2);
    QCOMPARE(change.changedBy, QStringLiteral("sales2"));
    QVERIFY(change.changedAt >= before && change.changedAt <= QDateTime::currentDateTimeUtc());
}

void ClientUpdatesTest::writeOverAnotherChangeIsRefused_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("save details") << "save";
    QTest::newRow("delete") << "delete";
}

void ClientUpdatesTest::writeOverAnotherChangeIsRefused()
{
    QFETCH(QString, write);
    TestDatabase db;
    const qint64 id = db.addClient(QStringLiteral("Original"), QStringLiteral("B"));
    // Both windows read version 0; the other one saves first.
    data::CurrentUser().userName = QStringLiteral("other");
    data::ClientDetailsUpdate theirs;
    theirs.clientId = id;
    theirs.clientName = QStringLiteral("Theirs");
    data::updateClientDetails(theirs);

    data::CurrentUser().userName = QStringLiteral("me");
    // mine copies theirs, so it differs only in the name. myWrite passes the version either as
    // shownVersion for a save or as the argument to deleteClient.
    data::ClientDetailsUpdate mine = theirs;
    mine.clientName = QStringLiteral("Mine");
    const auto myWrite = [&](qint64 version) {
        if (write == QLatin1String("save")) {
            mine.shownVersion = version;
            data::updateClientDetails(mine);
        } else {
            data::deleteClient(id, version);
        }
    };
    try {
        // Version 0 is stale because the other save already made the row version 1. The refusal
        // carries the stored change: author "other", version 1, and a message that names that
        // user.
        myWrite(0);
        QFAIL("the other change went unnoticed");
    } catch (const data::ClientChangedError& changed) {
        QCOMPARE(changed.stored().changedBy, QStringLiteral("other"));
        QCOMPARE(changed.stored().version, 1);
        QVERIFY2(changed.message().contains(QStringLiteral("other")), qPrintable(changed.message()));
    }
    // The refused write leaves no connection open, and the row keeps the other user's name.
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(db.query(QStringLiteral("select ClientName from ClientDetails where ClientID = ?"), {id})
                 .text(QStringLiteral("ClientName")),
             QStringLiteral("Theirs"));

    // Told of that change, the user may write over it.
    myWrite(1);
    // After writing with version 1, a save stores "Mine" with ChangedBy "me", and a delete leaves
    // no row to read.
    const data::RecordSet after =
        db.query(QStringLiteral("select ClientName, ChangedBy from ClientDetails where ClientID = ?"), {id});
    if (write == QLatin1String("save")) {
        QCOMPARE(after.text(QStringLiteral("ClientName")), QStringLiteral("Mine"));
        QCOMPARE(after.text(QStringLiteral("ChangedBy")), QStringLiteral("me"));
    } else {
        QVERIFY(after.isEmpty());
    }
}

void ClientUpdatesTest::overwriteKeepsTheFieldsOnlyTheOtherChanged()
{
    TestDatabase db;
    // The client starts with status 2 and city 21, matching what the first save below shows.
    const qint64 id = db.addClient(QStringLiteral("Asha"), QStringLiteral("Acme"), 2, 21);
    data::ClientDetailsUpdate shown;
    shown.clientId = id;
    shown.clientName = QStringLiteral("Asha");
    shown.company = QStringLiteral("Acme");
    shown.phone = QStringLiteral("111");
    shown.email = QStringLiteral("a@acme");
    shown.statusId = 2;
    shown.cityId = 21;
    shown.followUpOn = QDate(2007, 3, 15);
    shown.followUpTime = QTime(15, 7);
    shown.lastModifiedOn = QDate(2007, 3, 1);
    // The first save makes the row version 1, which becomes the version shown on both desks.
    data::updateClientDetails(shown);
    shown.shownVersion = 1;

    // The other desk changes the phone, the email and the follow-up time.
    data::ClientDetailsUpdate theirs = shown;
    theirs.phone = QStringLiteral("222");
    theirs.email = QStringLiteral("b@acme");
    theirs.followUpTime = QTime(9, 0);
    // The other desk saves over version 1, so the row is now version 2.
    data::updateClientDetails(theirs);

    // This desk changed the name and the email over what it showed, and overwrites.
    data::ClientDetailsUpdate mine = shown;
    mine.shownVersion = 2;
    mine.clientName = QStringLiteral("Asha Rao");
    mine.email = QStringLiteral("c@acme");
    mine.lastModifiedOn = QDate(2007, 3, 12);
    // The third argument is what this desk originally showed. Fields this desk changed from it
    // win: the name, the email and the last-modified date. Fields only the other desk changed keep
    // its values: phone 222 and time 09:00. The empty second argument passes no log function, and
    // the result is version 3.
    QCOMPARE(data::updateClientDetails(mine, {}, shown).version, 3);

    const data::RecordSet row = db.query(QStringLiteral("select * from ClientDetails where ClientID = ?"), {id});
    QCOMPARE(row.text(QStringLiteral("ClientName")), QStringLiteral("Asha Rao"));
    QCOMPARE(row.text(QStringLiteral("Email")), QStringLiteral("c@acme")); // both changed it: this desk's
    QCOMPARE(row.text(QStringLiteral("Phone")), QStringLiteral("222"));
    QCOMPARE(row.text(QStringLiteral("FollowUpTime")), QStringLiteral("09:00:00"));
    QCOMPARE(row.text(QStringLiteral("FollowUpOn")), QStringLiteral("2007-03-15"));
    QCOMPARE(row.text(QStringLiteral("Company")), QStringLiteral("Acme"));
    QCOMPARE(row.text(QStringLiteral("LastModifiedOn")), QStringLiteral("2007-03-12"));
}

void ClientUpdatesTest::clientGoneMeanwhile_data()
{
    bothDrivers();
}

void ClientUpdatesTest::clientGoneMeanwhile()
{
    QFETCH(bool, odbc);
    TestDatabase db({.forceOdbc = odbc});
    const qint64 kept = db.addClient(QStringLiteral("Kept"), QStringLiteral("K"));
    const qint64 gone = db.addClient(QStringLiteral("Gone"), QStringLiteral("G"));
    // The row is deleted behind the data layer's back, so every later call meets a client that is
    // gone.
    db.execute(QStringLiteral("delete from ClientDetails where ClientID=?"), {gone});

    data::ClientDetailsUpdate update;
    update.clientId = gone;
    // Each call must throw MissingRowError with a message saying the client is no longer in the
    // database, and must leave no connection open.
    const auto expectMissing = [](const std::function<void()>& call) {
        try {
            call();
            QFAIL("no failure reported");
        } catch (const data::MissingRowError& error) {
            QVERIFY(error.message().contains(QStringLiteral("no longer in the database")));
        }
        QVERIFY(!data::isConnectionOpen());
    };
    expectMissing([&] { data::updateClientDetails(update); });
    expectMissing([&] { data::addInteraction(interaction(gone), [](const QString& s) { return s; }); });
    expectMissing([&] { data::deleteClient(gone, 0); });
    expectMissing([&] { data::readCompanyDescription(gone); });
    // Only the kept client is left, so no call added or changed any other row.
    QCOMPARE(db.count(QStringLiteral("select count(*) from ClientDetails")), 1);
    QCOMPARE(db.count(QStringLiteral("select count(*) from ClientDetails where ClientID=?"), {kept}), 1);
}

void ClientUpdatesTest::deleteRemovesOnlyThatRow_data()
{
    bothDrivers();
}

void ClientUpdatesTest::deleteRemovesOnlyThatRow()
{
    QFETCH(bool, odbc);
    TestDatabase db({.forceOdbc = odbc});
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << db.addClient(QStringLiteral("Client %1").arg(i), QStringLiteral("Co"));
    // Version 0 matches a row that has never been changed. Deleting the middle of five clients
    // must leave the other four.
    data::deleteClient(ids[2], 0);
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(db.count(QStringLiteral("select count(*) from ClientDetails")), 4);
    QCOMPARE(db.count(QStringLiteral("select count(*) from ClientDetails where ClientID=?"), {ids[2]}), 0);
}

void ClientUpdatesTest::followUpRowsOfOneDay()
{
    TestDatabase db;
    const QDate today(2007, 3, 12);
    // Adds a client with the given status, then sets its follow-up date, follow-up time and phone
    // directly in SQL.
    const auto addFollowUp = [&](const QString& name, const QVariant& on, const QVariant& time, qint16 status,
                                 const QVariant& phone) {
        const qint64 id = db.addClient(name, name + QStringLiteral(" Co"), status);
        db.execute(QStringLiteral("update ClientDetails set FollowUpOn=?, FollowUpTime=?, Phone=? where ClientID=?"),
                   {on, time, phone, id});
    };
    // A null QVariant of type QString, which binds an SQL NULL instead of a value.
    const QVariant noText = QVariant(QMetaType::fromType<QString>());
    addFollowUp(QStringLiteral("Morning"), QStringLiteral("2007-03-12"), QStringLiteral("09:05:00"), 2,
                QStringLiteral("555"));
    addFollowUp(QStringLiteral("Yesterday"), QStringLiteral("2007-03-11"), noText, 1, noText);
    // Status 999 has no status row, so this client's status must come back empty rather than the
    // client being dropped.
    addFollowUp(QStringLiteral("Untimed"), QStringLiteral("2007-03-12"), noText, 999, noText);
    addFollowUp(QStringLiteral("Tomorrow"), QStringLiteral("2007-03-13"), noText, 1, noText);
    // A date column on the server cannot hold a time of day; a database file can.
    if (!TestDatabase::onPostgreSql())
        addFollowUp(QStringLiteral("With time of day"), QStringLiteral("2007-03-12 10:00:00"), noText, 1, noText);

    std::vector<data::FollowUpRow> rows;
    {
        data::ConnectionScope connection;
        rows = data::readFollowUpRows(connection, today);
    }
    // Only follow-ups dated exactly 2007-03-12 count: Morning and Untimed. Yesterday, Tomorrow and
    // the date that carries a time of day are all left out, and Morning comes first.
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[0].clientName, QStringLiteral("Morning"));
    QCOMPARE(rows[0].company, QStringLiteral("Morning Co"));
    QCOMPARE(rows[0].time, std::optional<QTime>(QTime(9, 5)));
    QCOMPARE(rows[0].status, QStringLiteral("Contacted"));
    QCOMPARE(rows[0].phone, QStringLiteral("555"));
    QCOMPARE(rows[1].clientName, QStringLiteral("Untimed"));
    QVERIFY(!rows[1].time);
    QVERIFY(rows[1].status.isEmpty()); // its status row does not exist
    QVERIFY(rows[1].phone.isEmpty());

    // The results screen's selection finds the same clients.
    const data::BoundSql condition = data::searchCondition(data::followUpFilter(today), data::Dialect());
    QCOMPARE(db.count(QStringLiteral("select count(*) from ClientDetails where ") + condition.text, condition.values),
             2);
}

void ClientUpdatesTest::textWithNulIsRefusedOnEveryPath_data()
{
    // Builds six rows, one for each write path on each driver, named for example "details, ODBC".
    QTest::addColumn<bool>("odbc");
    QTest::addColumn<QString>("write");
    for (const char* write : {"interaction", "details", "new client"}) {
        QTest::addRow("%s, native SQLite", write) << false << QString::fromLatin1(write);
        QTest::addRow("%s, ODBC", write) << true << QString::fromLatin1(write);
    }
}

void ClientUpdatesTest::textWithNulIsRefusedOnEveryPath()
{
    QFETCH(bool, odbc);
    QFETCH(QString, write);
    TestDatabase db({.forceOdbc = odbc});
    const qint64 id = db.addClient(QStringLiteral("A"), QStringLiteral("B"));
    // The starting log has two blocks, so any partial rewrite of Comments would show in the
    // comparison below.
    const QString log = prepend(QStringLiteral("SECOND BLOCK"), kStoredLog);
    db.execute(
        QStringLiteral("update ClientDetails set Comments=?, CompanyDescription='Makes things' where ClientID=?"),
        {log, id});
    // Pasted text with a NUL in it: the ODBC path would store it cut at the NUL.
    const QString pasted = QStringLiteral("before") + QChar(QChar::Null) + QStringLiteral("after");

    QString refusal;
    try {
        if (write == QLatin1String("interaction")) {
            data::addInteraction(interaction(id), [&](const QString& stored) { return prepend(pasted, stored); });
        } else if (write == QLatin1String("details")) {
            data::ClientDetailsUpdate update;
            update.clientId = id;
            update.clientName = QStringLiteral("A");
            update.companyDescription = pasted;
            update.lastModifiedOn = QDate(2007, 3, 9);
            data::updateClientDetails(update);
        } else {
            data::NewClient client;
            client.clientName = pasted;
            client.cityId = 20;
            data::addClient(client);
        }
    } catch (const data::DbError& error) {
        refusal = error.message();
    }
    QVERIFY2(refusal.contains(QStringLiteral("NUL character")), qPrintable(refusal));
    QVERIFY(refusal.contains(QStringLiteral("Nothing was saved")));
    QVERIFY(!data::isConnectionOpen());

    // A single client remains, so the new client was never inserted. The existing row keeps its
    // log, its description, its starting StatusID of 1 and its null LastModifiedOn, so no part of
    // the write was stored.
    QCOMPARE(db.count(QStringLiteral("select count(*) from ClientDetails")), qint64(1));
    data::RecordSet rs = db.query(QStringLiteral("select * from ClientDetails where ClientID = ?"), {id});
    QCOMPARE(rs.text(QStringLiteral("Comments")), log);
    QCOMPARE(rs.text(QStringLiteral("CompanyDescription")), QStringLiteral("Makes things"));
    QCOMPARE(rs.field(QStringLiteral("StatusID")).toInt(), 1);
    QVERIFY(rs.isNull(QStringLiteral("LastModifiedOn")));
}

QTEST_GUILESS_MAIN(ClientUpdatesTest)
#include "test_client_updates.moc"
