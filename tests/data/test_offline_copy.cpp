// A desk's local copy of a team server's data: the first fill, later pulls, the
// changes made in it while offline, and the login checked against it.
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/offline/LocalCopy.h"
#include "data/schema/Schema.h"
#include "support/OfflineTeam.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// QSKIP leaves the function it is written in, hence a macro.
#define SKIP_ON_FILE()                                                                                                 \
    if (!TestDatabase::onPostgreSql())                                                                                 \
    QSKIP("A local copy is made of a team server's data; run with QV_TEST_ENGINE=postgresql.")

// Points the connection at the server, logged in as that person, and then pulls into that person's
// copy without a progress callback.
data::offline::PullOutcome pullAs(OfflineTeam& team, const QString& person)
{
    team.onServerAs(person);
    return data::offline::pullFromServer(team.copyOf(person), {});
}

// Adds a server client with a phone, a follow-up and a one-block log, which later tests look for
// in the copy's rows and in SyncBase.
qint64 addOnServer(TestDatabase& db, const QString& name, const QString& phone)
{
    const qint64 id = db.addClient(name, QStringLiteral("Acme"));
    db.execute(QStringLiteral("update ClientDetails set Phone = ?, FollowUpOn = '2007-03-15', FollowUpTime = "
                              "'11:30:00', Comments = ? where ClientID = ?"),
               {phone, QStringLiteral("first block\r\n\r\n"), id});
    return id;
}

} // namespace

class OfflineCopyTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, before the first test function.
    void initTestCase() { prepareWidgetTests(); }

    void offlineLoginChecksTheLastServerLogin_data();
    void offlineLoginChecksTheLastServerLogin();
    void firstPullCopiesWhatThePersonSees();
    void cancelledFirstFillKeepsNothing();
    void laterPullTakesTheServersChanges_data();
    void laterPullTakesTheServersChanges();
    void changesMadeOfflineAreRecordedInOrder();
};

void OfflineCopyTest::offlineLoginChecksTheLastServerLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("sameCopy");
    // The expected account type, where an empty value means the login is refused. value_or maps a
    // refusal (no value) to the empty string for the comparison.
    QTest::addColumn<QString>("type"); // empty: refused

    // The same name is remembered twice. Only the latest password succeeds, and it carries the
    // latest type. A different case of the name, another person, an empty password or another copy
    // file are all refused.
    QTest::newRow("last login") << "asha"
                                << "s3cret" << true << "Administrator";
    QTest::newRow("wrong password") << "asha"
                                    << "s3cret!" << true << "";
    QTest::newRow("password of an earlier login") << "asha"
                                                  << "older" << true << "";
    QTest::newRow("name in another case") << "Asha"
                                          << "s3cret" << true << "";
    QTest::newRow("another person") << "bob"
                                    << "s3cret" << true << "";
    QTest::newRow("empty password") << "asha"
                                    << "" << true << "";
    QTest::newRow("no copy yet") << "asha"
                                 << "s3cret" << false << "";
}

void OfflineCopyTest::offlineLoginChecksTheLastServerLogin()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, sameCopy);
    QFETCH(QString, type);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
    // The first remembered login is replaced by the one after it, so its password no longer opens
    // the copy.
    data::offline::rememberServerLogin(copy, QStringLiteral("asha"), QStringLiteral("older"),
                                       QStringLiteral("Normal User"));
    data::offline::rememberServerLogin(copy, QStringLiteral("asha"), QStringLiteral("s3cret"),
                                       QStringLiteral("Administrator"));
    const auto checked = data::offline::checkOfflineLogin(
        sameCopy ? copy : dir.filePath(QStringLiteral("other.sqlite")), user, password);
    QCOMPARE(checked.value_or(QString()), type);
    // Only a slow salted hash is kept: the password itself appears nowhere in the file.
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is read as raw bytes, so the password would be found in any stored form that holds
    // its plain text.
    QVERIFY(!file.readAll().contains("s3cret"));
}

void OfflineCopyTest::firstPullCopiesWhatThePersonSees()
{
    SKIP_ON_FILE();
    RolesToDrop roles;
    TestDatabase db;
    OfflineTeam team(db, roles);
    // The name has non-ASCII letters. The text-index check further down searches for a
    // three-letter run inside it.
    const qint64 first = addOnServer(db, QStringLiteral("Zoë Ämtmann"), QStringLiteral("+44 20 7946 0000"));
    // A client with no name or company, with Email set to an empty string and Designation to null.
    // The copy must keep an empty value apart from a null.
    const qint64 empty = db.addClient(QString(), QString());
    db.execute(QStringLiteral("update ClientDetails set Email = '', Designation = NULL where ClientID = ?"), {empty});

    const data::offline::PullOutcome pulled = pullAs(team, team.a);
    // Both clients on the server count as changed in a first fill.
    QCOMPARE(pulled.clientsChanged, 2);
    QVERIFY(data::offline::hasLocalCopy(team.copyOf(team.a)));

    const QStringList columns = {QStringLiteral("ClientName"), QStringLiteral("Phone"),
                                 QStringLiteral("Email"),      QStringLiteral("Designation"),
                                 QStringLiteral("FollowUpOn"), QStringLiteral("FollowUpTime"),
                                 QStringLiteral("Comments"),   QStringLiteral("StatusID"),
                                 QStringLiteral("City"),       QStringLiteral("RowVersion")};
    QStringList onServer, inCopy;
    // Each value is read on the server and gets "<null>" appended when the column is null. This
    // way a null and an empty string compare differently as text.
    team.onFixture();
    for (const qint64 id : {first, empty}) {
        for (const QString& column : columns)
            onServer << desk::read(id, column) + (desk::count(QStringLiteral("select count(*) from ClientDetails "
                                                                             "where ClientID = ? and %1 is null")
                                                                  .arg(column),
                                                              {id}) > 0
                                                      ? QStringLiteral("<null>")
                                                      : QString());
    }
    // These server counts let the copy's Status and City tables be compared by size.
    const qint64 statuses = desk::count(QStringLiteral("select count(*) from Status"));
    const qint64 cities = desk::count(QStringLiteral("select count(*) from City"));
    // The same reads are repeated in person a's copy, so the two lists must match value for value.
    team.onCopyOf(team.a);
    for (const qint64 id : {first, empty}) {
        for (const QString& column : columns)
            inCopy << desk::read(id, column) + (desk::count(QStringLiteral("select count(*) from ClientDetails "
                                                                           "where ClientID = ? and %1 is null")
                                                                .arg(column),
                                                            {id}) > 0
                                                    ? QStringLiteral("<null>")
                                                    : QString());
    }
    QCOMPARE(inCopy, onServer);
    QCOMPARE(desk::count(QStringLiteral("select count(*) from Status")), statuses);
    QCOMPARE(desk::count(QStringLiteral("select count(*) from City")), cities);
    // Accounts by name and type only.
    QCOMPARE(desk::count(QStringLiteral("select count(*) from logindata where Username = ?"), {team.b}), 1);
    QCOMPARE(desk::count(QStringLiteral("select count(*) from logindata where Password is not null")), 0);
    // The searches' text index was made from the copied rows.
    QCOMPARE(desk::count(QStringLiteral("select count(*) from ClientText where ClientText match ?"),
                         {QStringLiteral("\"mtm\"")}),
             1);
    // Nothing taken from the server counts as a change made here.
    QCOMPARE(data::offline::pendingChangeCount(team.copyOf(team.a)), 0);
}

void OfflineCopyTest::cancelledFirstFillKeepsNothing()
{
    SKIP_ON_FILE();
    RolesToDrop roles;
    TestDatabase db;
    OfflineTeam team(db, roles);
    for (int i = 0; i < 3; ++i)
        db.addClient(QStringLiteral("Client %1").arg(i), QStringLiteral("Acme"));
    team.onServerAs(team.a);
    const data::offline::PullOutcome pulled =
        data::offline::pullFromServer(team.copyOf(team.a), [](qint64, qint64) { return false; });
    QVERIFY(pulled.cancelled);
    // A cancelled first fill leaves no copy, and the copy holds no clients.
    QVERIFY(!data::offline::hasLocalCopy(team.copyOf(team.a)));
    team.onCopyOf(team.a);
    QCOMPARE(desk::count(QStringLiteral("select count(*) from ClientDetails")), 0);
}

void OfflineCopyTest::laterPullTakesTheServersChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("phoneInCopy"); // of the client the change is about
    QTest::addColumn<qint64>("changed");
    QTest::addColumn<qint64>("removed");

    QTest::newRow("changed on the server") << "change"
                                           << "555 0101" << qint64(1) << qint64(0);
    QTest::newRow("added on the server") << "add"
                                         << "555 0202" << qint64(1) << qint64(0);
    // "(none)" is what the copy reads for a client it does not hold.
    QTest::newRow("deleted on the server") << "delete"
                                           << "(none)" << qint64(0) << qint64(1);
    QTest::newRow("changed both here and there") << "change here and there"
                                                 << "here 0303" << qint64(0) << qint64(0);
    QTest::newRow("given to another rep, own clients only") << "give away"
                                                            << "(none)" << qint64(0) << qint64(1);
    QTest::newRow("nothing changed") << "nothing"
                                     << "555 0000" << qint64(0) << qint64(0);
}

void OfflineCopyTest::laterPullTakesTheServersChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, phoneInCopy);
    QFETCH(qint64, changed);
    QFETCH(qint64, removed);
    SKIP_ON_FILE();
    RolesToDrop roles;
    TestDatabase db;
    OfflineTeam team(db, roles);
    // "Kept" is owned by person a and is the client each case changes. "Bystander" is untouched
    // and must stay in the copy in every case.
    qint64 id = addOnServer(db, QStringLiteral("Kept"), QStringLiteral("555 0000"));
    db.addClient(QStringLiteral("Bystander"), QStringLiteral("Acme"));
    db.execute(QStringLiteral("update ClientDetails set OwnerID = ? where ClientID = ?"), {team.aId, id});
    // The first pull fills the copy, so the pull below is a later one that only takes the
    // differences.
    pullAs(team, team.a);

    team.onFixture();
    if (change == QLatin1String("change")) {
        db.execute(QStringLiteral("update ClientDetails set Phone = '555 0101' where ClientID = ?"), {id});
    } else if (change == QLatin1String("add")) {
        // id moves to the new client, so the phone check reads the added row.
        id = addOnServer(db, QStringLiteral("New"), QStringLiteral("555 0202"));
    } else if (change == QLatin1String("delete")) {
        // The delete is made on the server as person b, not by a, whose copy is pulled afterwards.
        team.onServerAs(team.b);
        desk::remove(id);
    } else if (change == QLatin1String("change here and there")) {
        // The phone is first changed in a's copy, then differently on the server. The copy keeps
        // its own value, and the client does not count as changed by the pull.
        team.onCopyOf(team.a);
        desk::setField(id, QStringLiteral("Phone"), QStringLiteral("here 0303"));
        team.onFixture();
        db.execute(QStringLiteral("update ClientDetails set Phone = 'there 0404' where ClientID = ?"), {id});
    } else if (change == QLatin1String("give away")) {
        data::ConnectionScope connection;
        // With visibility set to own clients only, giving the client to b hides it from a. So the
        // pull removes it from a's copy.
        data::writeClientVisibility(connection, data::ClientVisibility::Own);
        data::execute(QStringLiteral("update ClientDetails set OwnerID = ? where ClientID = ?"), {team.bId, id});
    }

    const data::offline::PullOutcome pulled = pullAs(team, team.a);
    QCOMPARE(pulled.clientsChanged, changed);
    QCOMPARE(pulled.clientsRemoved, removed);
    team.onCopyOf(team.a);
    // The phone of the client this case is about: the server's new value, the copy's own, or
    // "(none)" once it is gone.
    QCOMPARE(desk::read(id, QStringLiteral("Phone")), phoneInCopy);
    QCOMPARE(desk::count(QStringLiteral("select count(*) from ClientDetails where ClientName = 'Bystander'")), 1);
}

void OfflineCopyTest::changesMadeOfflineAreRecordedInOrder()
{
    SKIP_ON_FILE();
    RolesToDrop roles;
    TestDatabase db;
    OfflineTeam team(db, roles);
    const qint64 edited = addOnServer(db, QStringLiteral("Edited"), QStringLiteral("555 0000"));
    const qint64 removed = addOnServer(db, QStringLiteral("Removed"), QStringLiteral("555 9999"));
    pullAs(team, team.a);

    team.onCopyOf(team.a);
    // Four offline actions in order: an edit, a recorded call, an addition and a removal. The call
    // writes twice, so the outbox gets five rows.
    desk::setField(edited, QStringLiteral("Phone"), QStringLiteral("555 1111"));
    desk::logCall(edited, QStringLiteral("CALLED OFFLINE"));
    const qint64 added = desk::add(QStringLiteral("Met at the fair"), QStringLiteral("ADDED OFFLINE"));
    desk::remove(removed);

    // A client added offline gets a provisional id.
    QVERIFY(data::offline::isProvisionalClientId(added));
    // The pending count is 3, matching the three clients touched, while the outbox holds five
    // rows.
    QCOMPARE(data::offline::pendingChangeCount(team.copyOf(team.a)), 3);
    team.onCopyOf(team.a);
    QStringList recorded;
    {
        data::ConnectionScope connection;
        // Seq gives the order in which the changes were made.
        data::RecordSet rs = data::query(QStringLiteral("select ClientID, Kind, MadeBy from SyncOutbox order by Seq"));
        for (; !rs.eof(); rs.moveNext()) {
            const qint64 id = rs.field(0).toLongLong();
            // Any id other than the edited or added client is the removed one.
            const QString who = id == edited  ? QStringLiteral("edited")
                                : id == added ? QStringLiteral("added")
                                              : QStringLiteral("removed");
            recorded << who + u' ' + rs.text(QStringLiteral("Kind")) + u' ' + rs.text(QStringLiteral("MadeBy"));
        }
    }
    const QString by = u' ' + team.a;
    // A recorded call writes the row, then its log: two changes.
    QCOMPARE(recorded, (QStringList{QStringLiteral("edited update") + by, QStringLiteral("edited update") + by,
                                    QStringLiteral("edited update") + by, QStringLiteral("added add") + by,
                                    QStringLiteral("removed delete") + by}));
    // The server's rows as the copy had them before the first change, for the merge.
    QCOMPARE(desk::count(QStringLiteral("select count(*) from SyncBase where ClientID = ? and Phone = '555 0000' "
                                        "and Comments = ?"),
                         {edited, QStringLiteral("first block\r\n\r\n")}),
             1);
    // The removed client has a SyncBase row because it came from the server. The added client has
    // none because the server never held it.
    QCOMPARE(desk::count(QStringLiteral("select count(*) from SyncBase where ClientID = ?"), {removed}), 1);
    QCOMPARE(desk::count(QStringLiteral("select count(*) from SyncBase where ClientID = ?"), {added}), 0);
    // Each change has a number of its own.
    QCOMPARE(desk::count(QStringLiteral("select count(distinct ChangeID) from SyncOutbox")), 5);

    // A pull meanwhile records nothing and leaves the changed rows alone.
    pullAs(team, team.a);
    team.onCopyOf(team.a);
    // Still five rows after the pull, and the edited phone is unchanged. The locally removed
    // client is not brought back either.
    QCOMPARE(desk::count(QStringLiteral("select count(*) from SyncOutbox")), 5);
    QCOMPARE(desk::read(edited, QStringLiteral("Phone")), QStringLiteral("555 1111"));
    QCOMPARE(desk::read(removed, QStringLiteral("Phone")), QStringLiteral("(none)"));
}

QTEST_MAIN(OfflineCopyTest)
#include "test_offline_copy.moc"
