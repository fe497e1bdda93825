/*
 * Tests data::changeClients against rows read straight back from the database. The helpers add
 * clients at version 0 with a known log, status, city and follow-up. They also render each
 * client's new log block so that it names its client, which ties every block to its own row. Each
 * test seeds its own TestDatabase, calls changeClients with the shown versions, and compares the
 * outcome's changed, changedMeanwhile, gone and cancelled lists with what is stored. The current
 * user decides ChangedBy, so init resets it before every test.
 */
#include "data/accounts/CurrentUser.h"
#include "data/clients/MassChange.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/TableRows.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <future>
#include <thread>

// Changing many clients at once: every client through its own row-version check and
// with its own log block, in one transaction that Cancel undoes whole.

namespace {

// The log every added client starts with. After a change, a client's log must be its new block
// followed by exactly this text.
const QString kOldLog = QStringLiteral("CLIENT ADDED BY :admin\r\nfirst\r\n\r\n");

// One client's stored columns, as the assertions compare them: dates and the log as text, the
// owner as the raw field value.
struct StoredRow {
    qint64 version = 0;
    int statusId = 0;
    int cityId = 0;
    QString followUpOn;
    QString followUpTime;
    QString lastModifiedOn;
    QString log;
    QString changedBy;
    QVariant ownerId;
};

// If the client no longer exists, this returns a default StoredRow, so a missing row reads as
// version 0, status 0 and an empty log.
StoredRow stored(TestDatabase& db, qint64 clientId)
{
    data::RecordSet rs = db.query(QStringLiteral("select RowVersion, StatusID, City, FollowUpOn, FollowUpTime, "
                                                 "LastModifiedOn, Comments, ChangedBy, OwnerID from ClientDetails "
                                                 "where ClientID = ?"),
                                  {clientId});
    if (rs.eof())
        return {};
    // Keeps only the first ten characters of a date column, so any time part the engine appends is
    // not compared.
    const auto text = [&](const char* column) {
        return rs.field(QLatin1String(column)).toString().left(10);
    };
    return {rs.field(QStringLiteral("RowVersion")).toLongLong(),
            rs.field(QStringLiteral("StatusID")).toInt(),
            rs.field(QStringLiteral("City")).toInt(),
            text("FollowUpOn"),
            rs.field(QStringLiteral("FollowUpTime")).toString().left(8),
            text("LastModifiedOn"),
            rs.text(QStringLiteral("Comments")),
            rs.text(QStringLiteral("ChangedBy")),
            rs.field(QStringLiteral("OwnerID"))};
}

// Clients with a log and a follow-up, as shown at version 0, added on one connection.
std::vector<data::ShownClient> addClients(TestDatabase&, int count)
{
    // Every client starts with status 1, city 20, kOldLog and a follow-up at 09:30. Later
    // assertions treat these values as the unchanged baseline.
    std::vector<data::ShownClient> shown;
    data::ConnectionScope connection;
    // All inserts share one transaction, which is committed only after the loop, so large counts
    // such as 620 are added as one unit.
    data::Transaction transaction;
    for (int i = 0; i < count; ++i) {
        const qint64 id =
            data::insertRow(QStringLiteral("ClientDetails"),
                            {QStringLiteral("ClientName"), QStringLiteral("Company"), QStringLiteral("StatusID"),
                             QStringLiteral("City"), QStringLiteral("Comments"), QStringLiteral("FollowUpOn"),
                             QStringLiteral("FollowUpTime")},
                            {QStringLiteral("Client %1").arg(i), QStringLiteral("Co %1").arg(i), 1, 20, kOldLog,
                             data::sqlDate(QDate(2007, 3, 1)), data::sqlTime(QTime(9, 30))});
        // Version 0 is the version "shown" to the user, and the row-version check compares against
        // it.
        shown.push_back({id, 0});
    }
    transaction.commit();
    return shown;
}

// The block a single change writes, in a form the test can read back: who the
// client is and what it holds after the change.
QString testBlock(const data::ClientAfterChange& after)
{
    // The block names the client id and ends with the stored log. So for client 7 at status
    // Contacted the full log reads "CHANGED 7 status=Contacted on=… at=…", a blank line, then the
    // old log.
    return QStringLiteral("CHANGED %1 status=%2 on=%3 at=%4\r\n\r\n%5")
        .arg(after.clientId)
        .arg(after.statusText, after.followUpOn ? after.followUpOn->toString(Qt::ISODate) : QString(),
             after.followUpTime ? after.followUpTime->toString(Qt::ISODate) : QString(), after.storedLog);
}

// Returns the lowest CityID other than 20, so a city change differs from the baseline city every
// client was added with.
qint16 anotherCity(TestDatabase& db)
{
    return static_cast<qint16>(
        db.query(QStringLiteral("select CityID from City where CityID <> 20 order by CityID")).field(0).toInt());
}

// Returns a DbError's message, or an empty string when work does not throw. Any other exception
// passes through.
QString failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const data::DbError& error) {
        return error.message();
    }
    return {};
}

} // namespace

class MassChangeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void everyClientChangedWithItsOwnBlock_data();
    void everyClientChangedWithItsOwnBlock();
    void manyClientsEachGetTheirOwnLog_data();
    void manyClientsEachGetTheirOwnLog();
    void clientsChangedOrGoneMeanwhileAreLeftAlone();
    void deskSavingOneOfThemMeanwhileIsWaitedForAndListed();
    void cancelLeavesEveryClientAsItWas();
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();
    void administratorGivesClientsAnotherOwner();
};

void MassChangeTest::init()
{
    // Qt Test calls init before each test function. The reset matters because
    // clientsChangedOrGoneMeanwhileAreLeftAlone switches to sales2, and other tests expect
    // ChangedBy to be sales1.
    data::CurrentUser().userName = QStringLiteral("sales1");
}

void MassChangeTest::everyClientChangedWithItsOwnBlock_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("followUpOn");
    QTest::addColumn<QString>("followUpTime");
    // Each row gives what the block must show after the change. Status 2 reads as Contacted, and
    // the untouched status 1 reads as New Lead.
    QTest::newRow("status") << "status"
                            << "Contacted"
                            << "2007-03-01"
                            << "09:30:00";
    QTest::newRow("follow-up date and time") << "follow-up"
                                             << "New Lead"
                                             << "2007-04-02"
                                             << "14:15:00";
    // Only the date is set, so each client's stored 09:30 time must survive, while the date moves.
    QTest::newRow("follow-up date alone keeps each stored time") << "date"
                                                                 << "New Lead"
                                                                 << "2007-04-02"
                                                                 << "09:30:00";
    QTest::newRow("city") << "city"
                          << "New Lead"
                          << "2007-03-01"
                          << "09:30:00";
}

void MassChangeTest::everyClientChangedWithItsOwnBlock()
{
    QFETCH(QString, what);
    QFETCH(QString, statusText);
    QFETCH(QString, followUpOn);
    QFETCH(QString, followUpTime);
    TestDatabase db;
    const std::vector<data::ShownClient> clients = addClients(db, 3);
    data::MassChange change;
    // Every changed row must carry this date as LastModifiedOn (checked below as its ISO text).
    change.lastModifiedOn = QDate(2007, 3, 20);
    if (what == QLatin1String("status"))
        change.statusId = 2;
    if (what == QLatin1String("follow-up") || what == QLatin1String("date"))
        change.followUpOn = QDate(2007, 4, 2);
    if (what == QLatin1String("follow-up"))
        change.followUpTime = QTime(14, 15);
    // The other city is looked up in every row but applied only in the city case. The expected
    // city below is computed from the same value.
    const qint16 city = anotherCity(db);
    if (what == QLatin1String("city"))
        change.cityId = city;

    std::vector<qsizetype> progress;
    // The callback receives the number of clients done so far, and returning true lets the change
    // go on. Three clients must report 1, 2 and 3.
    const data::MassChangeOutcome outcome = data::changeClients(clients, change, testBlock, [&](qsizetype done) {
        progress.push_back(done);
        return true;
    });

    QCOMPARE(outcome.changed.size(), clients.size());
    QVERIFY(outcome.changedMeanwhile.empty() && outcome.gone.empty() && !outcome.cancelled);
    QCOMPARE(progress, (std::vector<qsizetype>{1, 2, 3}));
    // The changed list follows the order of the clients passed in, so index i matches on both
    // sides.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const StoredRow row = stored(db, clients[i].clientId);
        // The expected block is rebuilt from the row's expected values. Since testBlock appends
        // the stored log, the full log must equal this block plus kOldLog.
        const QString block = QStringLiteral("CHANGED %1 status=%2 on=%3 at=%4\r\n\r\n")
                                  .arg(clients[i].clientId)
                                  .arg(statusText, followUpOn, followUpTime);
        QCOMPARE(row.log, block + kOldLog);
        QCOMPARE(outcome.changed[i].log, row.log);
        // The row-version check raises each client's version from the shown 0 to 1, and the
        // outcome reports the same version.
        QCOMPARE(row.version, 1);
        QCOMPARE(outcome.changed[i].version, 1);
        QCOMPARE(row.statusId, what == QLatin1String("status") ? 2 : 1);
        QCOMPARE(row.cityId, what == QLatin1String("city") ? city : 20);
        QCOMPARE(row.followUpOn, followUpOn);
        QCOMPARE(row.followUpTime, followUpTime);
        QCOMPARE(row.lastModifiedOn, QStringLiteral("2007-03-20"));
        QCOMPARE(row.changedBy, QStringLiteral("sales1"));
    }
}

void MassChangeTest::manyClientsEachGetTheirOwnLog_data()
{
    QTest::addColumn<bool>("odbc");
    // The same check runs once through the native driver and once forced through ODBC.
    QTest::newRow("native driver") << false;
    QTest::newRow("ODBC") << true;
}

void MassChangeTest::manyClientsEachGetTheirOwnLog()
{
    // More clients than one statement writes, and than one read fetches, in an order
    // of their own: every log must still reach its own client.
    QFETCH(bool, odbc);
    TestDatabase db({.forceOdbc = odbc});
    std::vector<data::ShownClient> clients = addClients(db, 620);
    // Reversing the list, then swapping the first entry with index 300, gives an order that is
    // neither ascending nor simply descending. Any pairing of logs to ids by position would then
    // put a block on the wrong client.
    std::reverse(clients.begin(), clients.end());
    std::swap(clients[0], clients[300]);
    // Only the city changes, and no progress callback is passed.
    const data::MassChangeOutcome outcome =
        data::changeClients(clients, {.cityId = anotherCity(db), .lastModifiedOn = QDate(2007, 3, 20)}, testBlock);
    QCOMPARE(outcome.changed.size(), clients.size());
    data::ConnectionScope connection;
    int checked = 0;
    // The trailing space in the prefix matters. Client 12's check needs "CHANGED 12 " and cannot
    // be met by client 120's block "CHANGED 120 ".
    data::forEachRow(QStringLiteral("select ClientID, RowVersion, Comments from ClientDetails"), {},
                     [&](const data::RowReader& r) {
                         const QString log = r.value(2).toString();
                         if (log.startsWith(QStringLiteral("CHANGED %1 ").arg(r.value(0).toLongLong())) &&
                             r.value(1).toLongLong() == 1)
                             ++checked;
                     });
    // All 620 clients must carry their own block at version 1.
    QCOMPARE(checked, static_cast<int>(clients.size()));
}

void MassChangeTest::clientsChangedOrGoneMeanwhileAreLeftAlone()
{
    TestDatabase db;
    const std::vector<data::ShownClient> clients = addClients(db, 4);
    // Another desk changes the second client and deletes the third after all were shown.
    data::CurrentUser().userName = QStringLiteral("sales2");
    // The other desk's block function returns the stored log unchanged. So the second client's
    // version rises to 1 while its log stays kOldLog, as checked further down.
    data::changeClients({clients[1]}, {.cityId = anotherCity(db), .lastModifiedOn = QDate(2007, 3, 19)},
                        [](const data::ClientAfterChange& after) { return after.storedLog; });
    db.execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {clients[2].clientId});
    data::CurrentUser().userName = QStringLiteral("sales1");

    // Every client is still offered at its shown version 0, including the one now at version 1 and
    // the one deleted.
    const data::MassChange toContacted{.statusId = 2, .lastModifiedOn = QDate(2007, 3, 20)};
    const data::MassChangeOutcome outcome = data::changeClients(clients, toContacted, testBlock);

    // Only the first and fourth clients are written, and they are listed in input order.
    QCOMPARE(outcome.changed.size(), std::size_t(2));
    QCOMPARE(outcome.changed[0].clientId, clients[0].clientId);
    QCOMPARE(outcome.changed[1].clientId, clients[3].clientId);
    QCOMPARE(outcome.gone, std::vector<qint64>{clients[2].clientId});
    QCOMPARE(outcome.changedMeanwhile.size(), std::size_t(1));
    // Each entry pairs the client id with what is now stored: sales2 and version 1. This is what
    // the user is told about.
    const auto& [changedId, change] = outcome.changedMeanwhile.front();
    QCOMPARE(changedId, clients[1].clientId);
    QCOMPARE(change.changedBy, QStringLiteral("sales2"));
    QCOMPARE(change.version, 1);
    // The client changed meanwhile keeps its status 1, so nothing of the mass change reached it.
    QCOMPARE(stored(db, clients[1].clientId).statusId, 1);
    QCOMPARE(stored(db, clients[1].clientId).log, kOldLog);

    // The user says to change it all the same: over the change they were told about.
    const data::MassChangeOutcome over = data::changeClients({{changedId, change.version}}, toContacted, testBlock);
    QCOMPARE(over.changed.size(), std::size_t(1));
    QCOMPARE(stored(db, changedId).statusId, 2);
    QCOMPARE(stored(db, changedId).version, 2);
    QVERIFY(stored(db, changedId).log.startsWith(QStringLiteral("CHANGED %1 status=Contacted").arg(changedId)));
}

void MassChangeTest::deskSavingOneOfThemMeanwhileIsWaitedForAndListed()
{
    // Another desk is between its save's first write and its commit when the change
    // starts: the change waits for it, then leaves that client alone and lists it.
    TestDatabase db;
    const std::vector<data::ShownClient> clients = addClients(db, 3);
    // The main thread waits on this promise until the other desk's update has run but is not yet
    // committed.
    std::promise<void> holding;
    std::thread desk([&] {
        {
            // The other desk uses a separate connection, so its transaction and row lock are
            // independent of the one changeClients uses.
            QSqlDatabase other = db.separateConnection(QStringLiteral("saving-desk"));
            other.transaction();
            QSqlQuery q(other);
            // The update raises RowVersion to 1 and sets ChangedBy but leaves the status, so any
            // status 2 on this client could only come from the mass change.
            if (!q.exec(QStringLiteral("update ClientDetails set Phone = '999', RowVersion = RowVersion + 1, "
                                       "ChangedBy = 'sales2' where ClientID = %1")
                            .arg(clients[1].clientId)))
                qFatal("the other desk could not write: %s", qPrintable(q.lastError().text()));
            holding.set_value();
            // The desk holds its uncommitted write for 400 ms while changeClients runs. After the
            // commit the row is at version 1, not the shown 0, so it is listed rather than
            // changed.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            other.commit();
            other.close();
        }
        // The connection is closed and its QSqlDatabase handle has left scope before
        // removeDatabase, as Qt requires when a connection is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("saving-desk"));
    });
    // The mass change must start only once the other desk's write is in place.
    holding.get_future().wait();
    const data::MassChangeOutcome outcome =
        data::changeClients(clients, {.statusId = 2, .lastModifiedOn = QDate(2007, 3, 20)}, testBlock);
    // The thread is joined before the assertions, so the desk's commit has finished.
    desk.join();
    QCOMPARE(outcome.changed.size(), std::size_t(2));
    QCOMPARE(outcome.changedMeanwhile.size(), std::size_t(1));
    QCOMPARE(outcome.changedMeanwhile.front().first, clients[1].clientId);
    QCOMPARE(outcome.changedMeanwhile.front().second.changedBy, QStringLiteral("sales2"));
    const StoredRow held = stored(db, clients[1].clientId);
    QCOMPARE(held.statusId, 1);
    // The version is 1, from the desk alone. A mass change over it would have made it 2.
    QCOMPARE(held.version, 1);
    QCOMPARE(held.log, kOldLog);
    QCOMPARE(stored(db, clients[2].clientId).statusId, 2);
}

void MassChangeTest::cancelLeavesEveryClientAsItWas()
{
    TestDatabase db;
    const std::vector<data::ShownClient> clients = addClients(db, 3);
    const QString historyCount = QStringLiteral("select count(*) from ClientHistory");
    const qint64 historyBefore = db.count(historyCount);
    const data::MassChangeOutcome outcome =
        data::changeClients(clients, {.statusId = 2, .lastModifiedOn = QDate(2007, 3, 20)}, testBlock,
                            [](qsizetype done) { return done < 2; });
    QVERIFY(outcome.cancelled);
    QVERIFY(outcome.changed.empty());
    for (const data::ShownClient& client : clients) {
        const StoredRow row = stored(db, client.clientId);
        // All three stay at version 0, status 1 and kOldLog, including the two clients written
        // before the cancel.
        QCOMPARE(row.version, 0);
        QCOMPARE(row.statusId, 1);
        QCOMPARE(row.log, kOldLog);
    }
    // Nothing of it was recorded in the clients' history either.
    QCOMPARE(db.count(historyCount), historyBefore);
}

void MassChangeTest::refusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("message");
    // Each refusal is matched by a part of its message, and every message must also say that
    // nothing was changed.
    QTest::newRow("owner by a normal user") << "owner"
                                            << "Only an administrator";
    QTest::newRow("status removed meanwhile") << "status"
                                              << "status chosen has been removed";
    QTest::newRow("city removed meanwhile") << "city"
                                            << "city chosen has been removed";
}

void MassChangeTest::refusedBeforeAnythingIsWritten()
{
    QFETCH(QString, refusal);
    QFETCH(QString, message);
    TestDatabase db;
    const std::vector<data::ShownClient> clients = addClients(db, 2);
    data::MassChange change{.lastModifiedOn = QDate(2007, 3, 20)};
    if (refusal == QLatin1String("owner")) {
        change.changesOwner = true;
    } else if (refusal == QLatin1String("status")) {
        // The status is added, its id read back, and then deleted. The change therefore names a
        // status that existed but is gone by the time changeClients checks it.
        db.execute(QStringLiteral("insert into Status (Status) values ('Gone soon')"));
        change.statusId = static_cast<qint16>(
            db.query(QStringLiteral("select StatusID from Status where Status = 'Gone soon'")).field(0).toInt());
        db.execute(QStringLiteral("delete from Status where StatusID = ?"), {*change.statusId});
    } else {
        // No city with this id exists in the test data, which the check reports as a removed city.
        change.cityId = 9999;
    }
    // If changeClients does not throw, failure is empty, so the check below fails and prints that
    // empty text.
    const QString failure = failureOf([&] { data::changeClients(clients, change, testBlock); });
    QVERIFY2(failure.contains(message), qPrintable(failure));
    QVERIFY(failure.contains(QStringLiteral("Nothing was changed")));
    // Version 0 on every client shows that the refusal came before any row was written.
    for (const data::ShownClient& client : clients)
        QCOMPARE(stored(db, client.clientId).version, 0);
}

void MassChangeTest::administratorGivesClientsAnotherOwner()
{
    TestDatabase db;
    // The current user is set to admin, the only kind of user allowed to change the owner, as the
    // "owner" refusal above shows.
    data::CurrentUser().userName = QStringLiteral("admin");
    const std::vector<data::ShownClient> clients = addClients(db, 2);
    const qint64 adminId =
        db.query(QStringLiteral("select UserId from logindata where Username = 'admin'")).field(0).toLongLong();
    // changesOwner has to be set for ownerId to be applied, and here both are set.
    const data::MassChangeOutcome outcome = data::changeClients(
        clients, {.changesOwner = true, .ownerId = adminId, .lastModifiedOn = QDate(2007, 3, 20)}, testBlock);
    QCOMPARE(outcome.changed.size(), clients.size());
    for (const data::ShownClient& client : clients) {
        // Each client's OwnerID now holds the admin's UserId, and each log starts with the new
        // block.
        QCOMPARE(stored(db, client.clientId).ownerId.toLongLong(), adminId);
        QVERIFY(stored(db, client.clientId).log.startsWith(QStringLiteral("CHANGED")));
    }
}

QTEST_GUILESS_MAIN(MassChangeTest)
#include "test_mass_change.moc"
