/*
 * Tests for merging two clients, each running against its own TestDatabase. addPair stores two
 * clients whose email, phone, follow-up and log all differ, so every merged field shows which side
 * it came from. request builds a merge from both clients at shown version 0, naming the columns to
 * take from the other client. failureOf turns a thrown DbError into its message so that refusals
 * can be checked by text. The merged-away client is then read back through the deleted-clients
 * list and restored, and readMergeSide is checked for how each side's fields are shown.
 */
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientMerge.h"
#include "data/clients/DeletedClients.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <future>
#include <thread>

// Two records of one lead made one: the kept client takes the picked fields and both
// logs; the other is kept aside as a deleted client, to be brought back.

namespace {

// The two client ids of a merge: the one kept and the one merged into it.
struct Pair {
    qint64 kept = 0;
    qint64 other = 0;
};

// The second client has status 2; its differing email, phone, follow-up date and log show which
// side each merged field came from.
Pair addPair(TestDatabase& db)
{
    Pair pair{db.addClient(QStringLiteral("A. Buyer"), QStringLiteral("Acme")),
              db.addClient(QStringLiteral("A Buyer"), QStringLiteral("ACME Ltd"), 2)};
    db.execute(QStringLiteral("update ClientDetails set Email = ?, Phone = ?, FollowUpOn = ?, Comments = ? where "
                              "ClientID = ?"),
               {QStringLiteral("kept@acme.example"), QStringLiteral("111"), QStringLiteral("2007-03-01"),
                QStringLiteral("KEPT LOG"), pair.kept});
    db.execute(QStringLiteral("update ClientDetails set Email = ?, Phone = ?, FollowUpOn = ?, Comments = ? where "
                              "ClientID = ?"),
               {QStringLiteral("other@acme.example"), QStringLiteral("222"), QStringLiteral("2007-04-02"),
                QStringLiteral("OTHER LOG"), pair.other});
    return pair;
}

data::MergeRequest request(const Pair& pair, const QStringList& fromOther)
{
    // Both versions are 0, the version of freshly added clients. The date becomes the kept
    // client's LastModifiedOn.
    return {{pair.kept, 0}, {pair.other, 0}, fromOther, QDate(2007, 3, 20)};
}

QString joinLogs(const QString& kept, const QString& other)
{
    // The marker and the order show which log went first.
    return QStringLiteral("MERGED|") + kept + u'|' + other;
}

// Returns an empty string when nothing is thrown. An empty string contains no expected message, so
// a merge that was not refused fails the check.
QString failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const data::DbError& error) {
        return error.message();
    }
    return {};
}

QString storedText(TestDatabase& db, qint64 clientId, const char* column)
{
    // Reads the first column as text. Dates may come back with a time part, so callers compare
    // only the first ten characters.
    return db
        .query(QStringLiteral("select %1 from ClientDetails where ClientID = ?").arg(QLatin1String(column)), {clientId})
        .field(0)
        .toString();
}

qint64 clientCount(TestDatabase& db)
{
    return db.count(QStringLiteral("select count(*) from ClientDetails"));
}

} // namespace

class ClientMergeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void keptClientTakesPickedFieldsAndBothLogs();
    void mergedAwayClientCanBeBroughtBack();
    void sidesShowNamesAndIsoDates();
    void refusedWithNothingChanged_data();
    void refusedWithNothingChanged();
    void deskSavingOneOfThemMeanwhileIsAConflict();
};

void ClientMergeTest::init()
{
    data::CurrentUser().userName = QStringLiteral("sales1");
}

void ClientMergeTest::keptClientTakesPickedFieldsAndBothLogs()
{
    TestDatabase db;
    const Pair pair = addPair(db);
    // Takes a text, a lookup and a date column from the other client.
    const data::ClientWrite written = data::mergeClients(
        request(pair, {QStringLiteral("Email"), QStringLiteral("StatusID"), QStringLiteral("FollowUpOn")}), joinLogs);

    QCOMPARE(written.log, QStringLiteral("MERGED|KEPT LOG|OTHER LOG"));
    // Version 0 as shown becomes 1 after the merge.
    QCOMPARE(written.version, 1);
    QCOMPARE(storedText(db, pair.kept, "Comments"), written.log);
    // Picked from the other client, of every kind of column ...
    QCOMPARE(storedText(db, pair.kept, "Email"), QStringLiteral("other@acme.example"));
    QCOMPARE(storedText(db, pair.kept, "StatusID").toInt(), 2);
    QCOMPARE(storedText(db, pair.kept, "FollowUpOn").left(10), QStringLiteral("2007-04-02"));
    // ... and kept where not picked.
    QCOMPARE(storedText(db, pair.kept, "ClientName"), QStringLiteral("A. Buyer"));
    QCOMPARE(storedText(db, pair.kept, "Phone"), QStringLiteral("111"));
    // Stamped to the current user even though ChangedBy is not one of the picked columns.
    QCOMPARE(storedText(db, pair.kept, "ChangedBy"), QStringLiteral("sales1"));
    QCOMPARE(storedText(db, pair.kept, "LastModifiedOn").left(10), QStringLiteral("2007-03-20"));
    // The other client is gone from ClientDetails, so one client remains.
    QCOMPARE(clientCount(db), 1);
}

void ClientMergeTest::mergedAwayClientCanBeBroughtBack()
{
    TestDatabase db;
    const Pair pair = addPair(db);
    // Merges with no picked columns; only the logs are joined.
    data::mergeClients(request(pair, {}), joinLogs);
    data::ConnectionScope connection;
    const std::vector<data::DeletedClient> deleted = data::readDeletedClients(connection);
    QCOMPARE(deleted.size(), std::size_t(1));
    // The merged-away client is listed as deleted, stamped to the user who merged.
    QCOMPARE(deleted.front().clientId, pair.other);
    QCOMPARE(deleted.front().deletedBy, QStringLiteral("sales1"));
    data::restoreDeletedClient(connection, pair.other);
    // It comes back with its own log, not the joined one.
    QCOMPARE(data::query(QStringLiteral("select Comments from ClientDetails where ClientID = ?"), {pair.other})
                 .text(QStringLiteral("Comments")),
             QStringLiteral("OTHER LOG"));
}

void ClientMergeTest::sidesShowNamesAndIsoDates()
{
    TestDatabase db;
    const Pair pair = addPair(db);
    // Sets a follow-up time and version 4 directly, so the side must read both from the stored
    // row.
    db.execute(QStringLiteral("update ClientDetails set FollowUpTime = ?, RowVersion = 4 where ClientID = ?"),
               {QStringLiteral("14:15:00"), pair.other});
    data::ConnectionScope connection;
    const data::MergeSide side = data::readMergeSide(connection, pair.other);
    QCOMPARE(side.version, 4);
    // Status 2 is shown by its name, not its number.
    QCOMPARE(side.fields.value(QStringLiteral("StatusID")), QStringLiteral("Contacted"));
    QVERIFY(!side.fields.value(QStringLiteral("City")).isEmpty());
    QCOMPARE(side.fields.value(QStringLiteral("FollowUpOn")), QStringLiteral("2007-04-02"));
    QCOMPARE(side.fields.value(QStringLiteral("FollowUpTime")), QStringLiteral("14:15:00"));
    // Unset columns are shown as empty strings.
    QCOMPARE(side.fields.value(QStringLiteral("OwnerID")), QString());
    QCOMPARE(side.fields.value(QStringLiteral("DemoGivenOn")), QString());
    // Every column that can be merged must appear on a side, even when it is empty.
    for (const QString& column : data::mergeableColumns())
        QVERIFY2(side.fields.contains(column), qPrintable(column));
}

void ClientMergeTest::refusedWithNothingChanged_data()
{
    // Each row names the situation to set up and a piece of text the refusal message must contain.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("message");
    QTest::newRow("a client with itself") << "itself"
                                          << "cannot be merged with itself";
    QTest::newRow("kept client changed meanwhile") << "kept changed"
                                                   << "was changed by sales2 after it was shown";
    QTest::newRow("other client changed meanwhile") << "other changed"
                                                    << "was changed by sales2 after it was shown";
    QTest::newRow("other client deleted meanwhile") << "other deleted"
                                                    << "no longer in the database";
    QTest::newRow("owner picked by a normal user") << "owner"
                                                   << "Only an administrator";
}

void ClientMergeTest::refusedWithNothingChanged()
{
    QFETCH(QString, refusal);
    QFETCH(QString, message);
    TestDatabase db;
    const Pair pair = addPair(db);
    data::MergeRequest merge = request(pair, {QStringLiteral("Email")});
    // Raises the stored RowVersion, so the request's shown version 0 is stale, and stamps sales2
    // for the message.
    const auto changeBySales2 = [&](qint64 clientId) {
        db.execute(QStringLiteral("update ClientDetails set Phone = '999', RowVersion = RowVersion + 1, ChangedBy = "
                                  "'sales2' where ClientID = ?"),
                   {clientId});
    };
    if (refusal == QLatin1String("itself"))
        merge.other = merge.kept;
    else if (refusal == QLatin1String("kept changed"))
        changeBySales2(pair.kept);
    else if (refusal == QLatin1String("other changed"))
        changeBySales2(pair.other);
    else if (refusal == QLatin1String("other deleted"))
        db.execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {pair.other});
    else
        merge.columnsFromOther << QStringLiteral("OwnerID");
    const qint64 clientsBefore = clientCount(db);

    const QString failure = failureOf([&] { data::mergeClients(merge, joinLogs); });
    QVERIFY2(failure.contains(message), qPrintable(failure));
    // After any refusal, both clients remain, the kept one keeps its own email and log, and
    // nothing is moved to DeletedClients.
    QCOMPARE(clientCount(db), clientsBefore);
    QCOMPARE(storedText(db, pair.kept, "Email"), QStringLiteral("kept@acme.example"));
    QCOMPARE(storedText(db, pair.kept, "Comments"), QStringLiteral("KEPT LOG"));
    QCOMPARE(db.count(QStringLiteral("select count(*) from DeletedClients")), 0);
}

void ClientMergeTest::deskSavingOneOfThemMeanwhileIsAConflict()
{
    // Another desk is between its save's first write and its commit when the merge
    // starts: the merge waits for it and then refuses, as for any change meanwhile.
    TestDatabase db;
    const Pair pair = addPair(db);
    // Fulfilled once the other connection has written but not yet committed.
    std::promise<void> holding;
    std::thread desk([&] {
        {
            // A connection apart from the test's own, so its transaction stays open while the
            // merge runs.
            QSqlDatabase other = db.separateConnection(QStringLiteral("saving-desk"));
            other.transaction();
            QSqlQuery q(other);
            // Bumps the other client's version inside the open transaction.
            if (!q.exec(QStringLiteral("update ClientDetails set Phone = '999', RowVersion = RowVersion + 1, "
                                       "ChangedBy = 'sales2' where ClientID = %1")
                            .arg(pair.other)))
                qFatal("the other desk could not write: %s", qPrintable(q.lastError().text()));
            holding.set_value();
            // Keeps the transaction open for 400 ms after signalling, so the merge starts while
            // the write is still uncommitted.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            other.commit();
            other.close();
        }
        // Removed after the QSqlDatabase handle has gone out of scope.
        QSqlDatabase::removeDatabase(QStringLiteral("saving-desk"));
    });
    // Blocks until the uncommitted write exists, so the merge cannot start first.
    holding.get_future().wait();
    const QString failure = failureOf([&] { data::mergeClients(request(pair, {}), joinLogs); });
    // Joined before the checks, so the other desk's commit has finished.
    desk.join();
    QVERIFY2(failure.contains(QStringLiteral("was changed by sales2 after it was shown")), qPrintable(failure));
    // Both clients remain, and the other desk's phone is the value stored.
    QCOMPARE(clientCount(db), 2);
    QCOMPARE(storedText(db, pair.other, "Phone"), QStringLiteral("999"));
}

QTEST_GUILESS_MAIN(ClientMergeTest)
#include "test_client_merge.moc"
