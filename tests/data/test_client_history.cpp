/*
 * Tests that every change to a client leaves rows in ClientHistory, and that history, restore,
 * delete and purge work together. Each test gets a fresh TestDatabase from init and drops it in
 * cleanup. A test takes lastHistoryId before acting, then reads only the rows after it with
 * changesAfter, so earlier rows such as a client's own addition never enter the comparison.
 * Changes are made both through the data layer and through plain SQL, and the same rows are
 * expected either way. CurrentUser().userName is switched inside tests to check who each change is
 * stamped to.
 */
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientHistory.h"
#include "data/clients/ClientImport.h"
#include "data/clients/ClientUpdates.h"
#include "data/clients/DeletedClients.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Values.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <set>
#include <tuple>

namespace {

// The comment log that addShownClient stores; later tests check that a deleted and restored client
// gets this text back unchanged.
const QString kLog = QStringLiteral("CLIENT ADDED BY :admin\r\nfirst words\r\n\r\n");

// One recorded change as the test compares it: field, before, after, who ("-" for null).
using Change = std::tuple<QString, QString, QString, QString>;

// Renders a missing value as "-", the same marker changesAfter uses for a NULL column, so entries
// from readClientHistory compare as text.
QString orDash(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("-");
}

// Returns the fields exactly as addShownClient stores them: status 2, city 21, follow-up
// 2007-03-15 at 10:00. Passed as the shown values, it makes the stored and shown client match, so
// only fields a test edits count as changed.
data::ClientDetailsUpdate shownDetails(qint64 id)
{
    data::ClientDetailsUpdate details;
    details.clientId = id;
    details.clientName = QStringLiteral("Asha");
    details.statusId = 2;
    details.cityId = 21;
    details.company = QStringLiteral("Asha Ltd");
    details.followUpOn = QDate(2007, 3, 15);
    details.followUpTime = QTime(10, 0);
    details.lastModifiedOn = QDate(2007, 3, 1);
    return details;
}

} // namespace

class ClientHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyKindOfChangeRecordsEachChangedFieldOnce();
    void newestFirstAndOnlyThatClient();
    void restoreOfAValueIsItselfARecordedChange();
    void restoreOverAChangeMeanwhileIsRefused();
    void restoreOfARemovedStatusOrCityChangesNothing_data();
    void restoreOfARemovedStatusOrCityChangesNothing();
    void deleteThenRestoreBringsBackNumberLogAndHistory();
    void secondRestoreIsTold();
    void purgeRemovesOnlyTheOlderOnes();
    void serverRecordsThePersonsLoginOverTheStampedName();

private:
    // A client as the screens leave it: every shown field stored, the log, stamped.
    qint64 addShownClient();
    // The changes recorded after the given history number, oldest first.
    std::multiset<Change> changesAfter(qint64 historyId);
    // Highest HistoryID so far; coalesce turns an empty table into 0, and then changesAfter(0)
    // returns every row.
    qint64 lastHistoryId();

    std::unique_ptr<TestDatabase> m_db;
};

void ClientHistoryTest::init()
{
    // Set before the database is built, so rows written while setting up a test are stamped
    // "sales1" unless a test switches users.
    data::CurrentUser().userName = QStringLiteral("sales1");
    m_db = std::make_unique<TestDatabase>();
}

void ClientHistoryTest::cleanup()
{
    m_db.reset();
}

qint64 ClientHistoryTest::addShownClient()
{
    // Status 2 and city 21 here must match shownDetails, or the first edit would also record these
    // two fields.
    const qint64 id = m_db->addClient(QStringLiteral("Asha"), QStringLiteral("Asha Ltd"), 2, 21);
    // Fills the remaining shown columns with empty strings instead of NULL, so that a save of the
    // whole panel with unchanged values records nothing.
    m_db->execute(QStringLiteral("update ClientDetails set Comments = ?, FollowUpOn = '2007-03-15', "
                                 "FollowUpTime = '10:00:00', Email = '', Phone = '', CompanyType = '', "
                                 "CompanySize = '', Designation = '', CompanyDescription = '' where ClientID = ?"),
                  {kLog, id});
    return id;
}

qint64 ClientHistoryTest::lastHistoryId()
{
    return m_db->count(QStringLiteral("select coalesce(max(HistoryID), 0) from ClientHistory"));
}

std::multiset<Change> ClientHistoryTest::changesAfter(qint64 historyId)
{
    std::multiset<Change> changes;
    // HistoryID order only sets the insertion order; the multiset sorts anyway, so the checks
    // compare which changes happened, not their sequence.
    data::RecordSet rs = m_db->query(QStringLiteral("select ColumnName, OldValue, NewValue, ChangedBy from "
                                                    "ClientHistory where HistoryID > ? order by HistoryID"),
                                     {historyId});
    for (; !rs.eof(); rs.moveNext()) {
        const auto text = [&](const char* name) {
            return rs.isNull(QLatin1String(name)) ? QStringLiteral("-") : rs.text(QLatin1String(name));
        };
        changes.insert({text("ColumnName"), text("OldValue"), text("NewValue"), text("ChangedBy")});
    }
    return changes;
}

void ClientHistoryTest::everyKindOfChangeRecordsEachChangedFieldOnce()
{
    struct Case {
        const char* name;
        std::function<void(qint64 id)> change;
        std::multiset<Change> expected;
    };
    const QString me = QStringLiteral("sales1");
    const std::vector<Case> cases{
        {"edit on the results screen, two fields",
         [](qint64 id) {
             data::ClientDetailsUpdate edited = shownDetails(id);
             edited.clientName = QStringLiteral("Asha Rao");
             edited.cityId = 22;
             edited.lastModifiedOn = QDate(2007, 3, 12);
             // The third argument holds the values as shown. LastModifiedOn also differs (03-01 to
             // 03-12), yet only the name and city rows are expected, so that column is not
             // recorded as a change.
             data::updateClientDetails(edited, {}, shownDetails(id));
         },
         {{"ClientName", "Asha", "Asha Rao", me}, {"City", "21", "22", me}}},
        {"save of the whole panel unchanged", [](qint64 id) { data::updateClientDetails(shownDetails(id)); }, {}},
        {"interaction that changes status and follow-up",
         [](qint64 id) {
             // Sets status 3 and follow-up 03-20 and prepends a block to the log. Only StatusID
             // and FollowUpOn are expected: the grown Comments and the new LastModifiedOn leave no
             // row.
             data::addInteraction({id, 3, QDate(2007, 3, 20), QTime(10, 0), QDate(2007, 3, 12)},
                                  [](const QString& log) { return QStringLiteral("new block\r\n\r\n") + log; });
         },
         {{"StatusID", "2", "3", me}, {"FollowUpOn", "2007-03-15", "2007-03-20", me}}},
        {"interaction that changes no field",
         [](qint64 id) {
             // The same status, date and time as stored. The log still grows, but no row may
             // appear.
             data::addInteraction({id, 2, QDate(2007, 3, 15), QTime(10, 0), QDate(2007, 3, 12)},
                                  [](const QString& log) { return QStringLiteral("new block\r\n\r\n") + log; });
         },
         {}},
        {"mass update by hand",
         [this](qint64) {
             m_db->execute(QStringLiteral("update ClientDetails set StatusID = 4, ChangedBy = 'admin'"));
         },
         {{"StatusID", "2", "4", "admin"}}},
    };
    for (const Case& c : cases) {
        // A new client for each case, so every case starts from the same stored values.
        const qint64 id = addShownClient();
        const qint64 before = lastHistoryId();
        c.change(id);
        QCOMPARE(changesAfter(before), c.expected);
        // Clears all clients so the next case's mass update cannot reach earlier ones. Any rows
        // this delete adds fall before the next case's lastHistoryId.
        m_db->execute(QStringLiteral("delete from ClientDetails"));
    }

    // An import adds clients: each non-empty field is recorded once, from nothing.
    const qint64 before = lastHistoryId();
    data::NewClient imported;
    imported.clientName = QStringLiteral("Ravi");
    imported.company = QStringLiteral("Ravi & Sons");
    imported.statusId = 1;
    imported.cityId = 20;
    imported.comments = kLog;
    {
        data::ConnectionScope connection;
        // Imports the single client at index 0. Email and the other unset fields stay empty and
        // leave no row, and neither does the Comments log.
        data::addClients(connection, {imported}, 0, 1);
    }
    // Old value "-": an added client is recorded as a change from NULL, one row for each non-empty
    // shown field.
    const std::multiset<Change> expected{{"ClientName", "-", "Ravi", me},
                                         {"Company", "-", "Ravi & Sons", me},
                                         {"StatusID", "-", "1", me},
                                         {"City", "-", "20", me}};
    QCOMPARE(changesAfter(before), expected);
}

void ClientHistoryTest::newestFirstAndOnlyThatClient()
{
    const qint64 id = addShownClient();
    // The second client gets its own rename, so the check that every entry carries id proves other
    // clients' rows are left out.
    const qint64 other = addShownClient();
    m_db->execute(QStringLiteral("update ClientDetails set ClientName = 'Other' where ClientID = ?"), {other});
    // Two renames of id, Asha to B and then B to C; the newest of them must come first.
    for (const char* name : {"B", "C"}) {
        m_db->execute(QStringLiteral("update ClientDetails set ClientName = ? where ClientID = ?"),
                      {QLatin1String(name), id});
    }
    data::ConnectionScope connection;
    const std::vector<data::HistoryEntry> entries = data::readClientHistory(connection, id);
    QStringList seen;
    for (const data::HistoryEntry& entry : entries) {
        QCOMPARE(entry.clientId, id);
        // changedAt has to be filled in for each entry.
        QVERIFY(entry.changedAt.isValid());
        seen << entry.column + u':' + orDash(entry.oldValue) + u'>' + orDash(entry.newValue);
    }
    // The client's own addition comes last, the latest rename first.
    QCOMPARE(seen.mid(0, 2), QStringList({QStringLiteral("ClientName:B>C"), QStringLiteral("ClientName:Asha>B")}));
    // The addition appears as a change from nothing ("-") to the first name.
    QVERIFY(seen.contains(QStringLiteral("ClientName:->Asha")));
}

void ClientHistoryTest::restoreOfAValueIsItselfARecordedChange()
{
    const qint64 id = addShownClient();
    data::ClientDetailsUpdate edited = shownDetails(id);
    edited.email = QStringLiteral("asha@example.com");
    edited.followUpOn = QDate(2007, 4, 1);
    // Changes Email and FollowUpOn in one save, which records one row for each.
    data::updateClientDetails(edited, {}, shownDetails(id));
    const qint64 version = m_db->count(QStringLiteral("select RowVersion from ClientDetails where ClientID = ?"), {id});
    // Finds the row for the FollowUpOn change alone, so that only its old value is put back.
    const qint64 dateChange = m_db->count(QStringLiteral("select HistoryID from ClientHistory where ClientID = ? and "
                                                         "ColumnName = 'FollowUpOn' and NewValue = '2007-04-01'"),
                                          {id});
    // The restore is stamped to whoever restores it, so switching users shows it in both the
    // history row and ChangedBy.
    data::CurrentUser().userName = QStringLiteral("manager");
    const qint64 before = lastHistoryId();
    // The second argument is the version the caller saw; it matches the stored one here, so the
    // restore is allowed.
    const data::ClientWrite written = data::restoreHistoryValue(dateChange, version);
    // The restore is a write of its own, so RowVersion rises by exactly one.
    QCOMPARE(written.version, version + 1);
    // A single reversed row, 2007-04-01 back to 2007-03-15, recorded like any other edit.
    QCOMPARE(changesAfter(before),
             std::multiset<Change>({{"FollowUpOn", "2007-04-01", "2007-03-15", QStringLiteral("manager")}}));
    data::RecordSet rs = m_db->query(
        QStringLiteral("select FollowUpOn, Email, RowVersion, ChangedBy from ClientDetails where ClientID = ?"), {id});
    QCOMPARE(data::toDate(rs.field(QStringLiteral("FollowUpOn"))), std::optional<QDate>(QDate(2007, 3, 15)));
    // Email changed in the same save, but it keeps its new value: only the restored row's column
    // is written.
    QCOMPARE(rs.text(QStringLiteral("Email")), QStringLiteral("asha@example.com"));
    QCOMPARE(rs.field(QStringLiteral("RowVersion")).toLongLong(), version + 1);
    QCOMPARE(rs.text(QStringLiteral("ChangedBy")), QStringLiteral("manager"));
}

void ClientHistoryTest::restoreOverAChangeMeanwhileIsRefused()
{
    const qint64 id = addShownClient();
    m_db->execute(QStringLiteral("update ClientDetails set ClientName = 'B' where ClientID = ?"), {id});
    const qint64 shown = m_db->count(QStringLiteral("select RowVersion from ClientDetails where ClientID = ?"), {id});
    // The rename is the newest history row, so its HistoryID is the last one.
    const qint64 rename = lastHistoryId();
    // Another desk saves after this one read the client.
    data::ClientDetailsUpdate other = shownDetails(id);
    other.clientName = QStringLiteral("Other desk");
    // Sent with the current version, this save goes through and raises RowVersion to shown + 1.
    other.shownVersion = shown;
    data::CurrentUser().userName = QStringLiteral("sales2");
    // No shown values are passed here.
    data::updateClientDetails(other, {}, std::nullopt);
    data::CurrentUser().userName = QStringLiteral("sales1");
    const qint64 before = lastHistoryId();
    try {
        // Still carries the old shown version, which is now stale.
        data::restoreHistoryValue(rename, shown);
        QFAIL("the restore went through over the other desk's change");
    } catch (const data::ClientChangedError& changed) {
        // The error reports the stored author and version, here sales2 and shown + 1.
        QCOMPARE(changed.stored().changedBy, QStringLiteral("sales2"));
        QCOMPARE(changed.stored().version, shown + 1);
    }
    // A refused restore writes no history row and leaves the other desk's name in place.
    QCOMPARE(lastHistoryId(), before);
    QCOMPARE(m_db->query(QStringLiteral("select ClientName from ClientDetails where ClientID = ?"), {id})
                 .text(QStringLiteral("ClientName")),
             QStringLiteral("Other desk"));
}

void ClientHistoryTest::restoreOfARemovedStatusOrCityChangesNothing_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expectedWord");
    // Each row gives the client column, its lookup table, that table's key, and a word the refusal
    // message must contain.
    QTest::newRow("status") << "StatusID"
                            << "Status"
                            << "StatusID"
                            << "status";
    QTest::newRow("city") << "City"
                          << "City"
                          << "CityID"
                          << "city";
}

void ClientHistoryTest::restoreOfARemovedStatusOrCityChangesNothing()
{
    QFETCH(QString, column);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, expectedWord);
    const qint64 id = addShownClient();
    const qint64 oldValue =
        m_db->count(QStringLiteral("select %1 from ClientDetails where ClientID = ?").arg(column), {id});
    // Moves the client off its old lookup value, to 3, leaving the history row that holds the old
    // value.
    m_db->execute(QStringLiteral("update ClientDetails set %1 = 3 where ClientID = ?").arg(column), {id});
    const qint64 change = lastHistoryId();
    // Deletes the lookup row for the old value (status 2 or city 21), so the value the restore
    // would put back no longer exists.
    m_db->execute(QStringLiteral("delete from %1 where %2 = ?").arg(table, key), {oldValue});
    const qint64 version = m_db->count(QStringLiteral("select RowVersion from ClientDetails where ClientID = ?"), {id});
    try {
        // Uses the current version, so the stale-version refusal cannot be what stops it.
        data::restoreHistoryValue(change, version);
        QFAIL("a removed value was put back");
    } catch (const data::RemovedValueError& removed) {
        QVERIFY2(removed.message().contains(expectedWord), qPrintable(removed.message()));
        // Besides naming the removed status or city, the message has to say that nothing was
        // changed.
        QVERIFY(removed.message().contains(QLatin1String("Nothing was changed")));
    }
    // Checks that the refusal added no row and left both the value (3) and the version as they
    // were.
    QCOMPARE(lastHistoryId(), change);
    QCOMPARE(m_db->count(QStringLiteral("select %1 from ClientDetails where ClientID = ?").arg(column), {id}), 3);
    QCOMPARE(m_db->count(QStringLiteral("select RowVersion from ClientDetails where ClientID = ?"), {id}), version);
}

void ClientHistoryTest::deleteThenRestoreBringsBackNumberLogAndHistory()
{
    const qint64 id = addShownClient();
    const qint64 kept = addShownClient();
    m_db->execute(QStringLiteral("update ClientDetails set ClientName = 'B' where ClientID = ?"), {id});
    // Counted after the rename, so it covers both the addition and the rename.
    const qint64 historyRows =
        m_db->count(QStringLiteral("select count(*) from ClientHistory where ClientID = ?"), {id});
    const qint64 version = m_db->count(QStringLiteral("select RowVersion from ClientDetails where ClientID = ?"), {id});

    data::CurrentUser().userName = QStringLiteral("remover");
    // Deleting takes the current version, like a save.
    data::deleteClient(id, version);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientID = ?"), {id}), 0);
    {
        data::ConnectionScope connection;
        const std::vector<data::DeletedClient> deleted = data::readDeletedClients(connection);
        QCOMPARE(deleted.size(), std::size_t(1));
        QCOMPARE(deleted.front().clientId, id);
        // The deleted client is listed with its latest name, B, and stamped to whoever deleted it.
        QCOMPARE(deleted.front().clientName, QStringLiteral("B"));
        QCOMPARE(deleted.front().deletedBy, QStringLiteral("remover"));
        QVERIFY(deleted.front().deletedAt.isValid());
        data::restoreDeletedClient(connection, id);
        // Once restored, the client leaves the deleted list.
        QVERIFY(data::readDeletedClients(connection).empty());
    }
    data::RecordSet rs = m_db->query(
        QStringLiteral("select ClientName, Comments, RowVersion, City from ClientDetails where ClientID = ?"), {id});
    QVERIFY(!rs.eof());
    QCOMPARE(rs.text(QStringLiteral("ClientName")), QStringLiteral("B"));
    QCOMPARE(rs.text(QStringLiteral("Comments")), kLog);
    // The client returns with its old RowVersion, not a bumped one.
    QCOMPARE(rs.field(QStringLiteral("RowVersion")).toLongLong(), version);
    // The history is the one it had: the return adds nothing of its own.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientHistory where ClientID = ?"), {id}), historyRows);
    // The second client must be untouched by the delete and the restore.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientID = ?"), {kept}), 1);
    // Changed again after its return, it is followed as before.
    m_db->execute(QStringLiteral("update ClientDetails set ClientName = 'C' where ClientID = ?"), {id});
    // Only the new rename adds a row: exactly one.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientHistory where ClientID = ?"), {id}),
             historyRows + 1);
}

void ClientHistoryTest::secondRestoreIsTold()
{
    const qint64 id = addShownClient();
    // Version 0 is the version a freshly added client has here.
    data::deleteClient(id, 0);
    {
        data::ConnectionScope connection;
        data::restoreDeletedClient(connection, id);
    }
    {
        data::ConnectionScope connection;
        // Each restore runs in its own ConnectionScope. The second one is refused with
        // AlreadyRestoredError.
        QVERIFY_THROWS_EXCEPTION(data::AlreadyRestoredError, data::restoreDeletedClient(connection, id));
    }
    // The failed second restore adds no duplicate; exactly one row remains.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientID = ?"), {id}), 1);
}

void ClientHistoryTest::purgeRemovesOnlyTheOlderOnes()
{
    const qint64 old = addShownClient();
    const qint64 recent = addShownClient();
    // Never deleted; its history has to survive the purge.
    const qint64 living = addShownClient();
    data::deleteClient(old, 0);
    data::deleteClient(recent, 0);
    // Uses a single fixed now, so the backdated times and the purge measure from the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Backdates a deleted client's DeletedAt by whole days, written as ISO text.
    const auto deletedDaysAgo = [&](qint64 id, int days) {
        m_db->execute(QStringLiteral("update DeletedClients set DeletedAt = ? where ClientID = ?"),
                      {now.addDays(-days).toString(Qt::ISODate), id});
    };
    {
        // The period is the team's setting, which only an administrator changes.
        data::CurrentUser().userName = QStringLiteral("admin");
        data::ConnectionScope connection;
        // Before any setting is saved, the period reads as 90 days.
        QCOMPARE(data::readPurgePeriodDays(connection), 90);
        data::writePurgePeriodDays(connection, 30);
        data::writePurgePeriodDays(connection, 30); // stored once, however often saved
        QCOMPARE(data::readPurgePeriodDays(connection), 30);
        data::CurrentUser().userName = QStringLiteral("sales1");
    }
    // Two saves of the period still leave one row in TeamSettings.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from TeamSettings")), 1);
    // With a 30-day period, 31 days is past the limit and 29 is within it.
    deletedDaysAgo(old, 31);
    deletedDaysAgo(recent, 29);
    {
        data::ConnectionScope connection;
        // Returns how many clients were purged: only old.
        QCOMPARE(data::purgeDeletedClients(connection, now), 1);
        const std::vector<data::DeletedClient> left = data::readDeletedClients(connection);
        QCOMPARE(left.size(), std::size_t(1));
        QCOMPARE(left.front().clientId, recent);
    }
    // A purge also removes the client's history, which deletion alone keeps.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientHistory where ClientID = ?"), {old}), 0);
    QVERIFY(m_db->count(QStringLiteral("select count(*) from ClientHistory where ClientID = ?"), {recent}) > 0);
    QVERIFY(m_db->count(QStringLiteral("select count(*) from ClientHistory where ClientID = ?"), {living}) > 0);
    // A delete purges as it goes, by the same period.
    deletedDaysAgo(recent, 45);
    data::deleteClient(living, 0);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from DeletedClients")), 1);
}

void ClientHistoryTest::serverRecordsThePersonsLoginOverTheStampedName()
{
    // On other backends the test is skipped.
    if (!TestDatabase::onPostgreSql())
        QSKIP("only a server knows who logged in");
    // The process id makes the role name unique to this run.
    const QString role = QStringLiteral("history_rep_%1").arg(QCoreApplication::applicationPid());
    TestDatabase::runOnServer(QStringLiteral("create role %1 login password 'rep-pass'").arg(role));
    // Runs when the scope ends, also when a QVERIFY returns early. It drops what the role owns and
    // then the role.
    const auto dropRole = qScopeGuard([&] {
        m_db->execute(QStringLiteral("drop owned by %1 cascade").arg(role));
        TestDatabase::runOnServer(QStringLiteral("drop role if exists %1").arg(role));
    });
    const qint64 id = addShownClient();
    m_db->execute(QStringLiteral("grant select, update on ClientDetails to %1").arg(role));
    // Select only on ClientHistory, so the role cannot write history rows itself.
    m_db->execute(QStringLiteral("grant select on ClientHistory, logindata, DeletedClients to %1").arg(role));
    // Adds the role's name to logindata as a normal user.
    m_db->execute(QStringLiteral("insert into logindata (Username, Password, Usertype) values (?, 'x', 'Normal User')"),
                  {role});
    {
        // A second connection, named "rep", logged in as the role rather than as the test's own
        // user.
        QSqlDatabase rep = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("rep"));
        rep.setHostName(qEnvironmentVariable("QV_TEST_PGHOST"));
        rep.setPort(qEnvironmentVariableIntValue("QV_TEST_PGPORT"));
        rep.setDatabaseName(m_db->serverDatabase());
        rep.setUserName(role);
        rep.setPassword(QStringLiteral("rep-pass"));
        QVERIFY2(rep.open(), qPrintable(rep.lastError().text()));
        QSqlQuery q(rep);
        // The desk claims another author; the server knows better. Writing the history
        // directly is refused.
        QVERIFY2(q.exec(QStringLiteral("update ClientDetails set Email = 'rep@x', ChangedBy = 'admin' where ClientID "
                                       "= %1")
                            .arg(id)),
                 qPrintable(q.lastError().text()));
        // A direct insert into ClientHistory has to fail for this role.
        QVERIFY(!q.exec(QStringLiteral("insert into ClientHistory (ClientID, ColumnName, ChangedBy) values (%1, "
                                       "'Email', 'admin')")
                            .arg(id)));
        // Closed and out of scope before removeDatabase, which Qt expects once no QSqlDatabase
        // handle to the connection is left.
        rep.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rep"));
    // The row for the Email change is stamped with the role's login, not with the 'admin' the
    // update wrote into ChangedBy.
    QCOMPARE(m_db->query(QStringLiteral("select ChangedBy from ClientHistory where ClientID = ? and ColumnName = "
                                        "'Email' and NewValue = 'rep@x'"),
                         {id})
                 .text(QStringLiteral("ChangedBy")),
             role);
}

// Runs the slots with no GUI application object.
QTEST_GUILESS_MAIN(ClientHistoryTest)
#include "test_client_history.moc"
