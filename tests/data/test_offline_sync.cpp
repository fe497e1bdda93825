// Bringing a desk's offline changes to the server. Desk A works on its local copy and
// synchronises as a program of its own (qv_other_desk, with fixed answers to every
// question); desk B works on the server meanwhile, in this process.
#include "data/engine/Connection.h"
#include "data/offline/FieldMerge.h"
#include "data/offline/LocalCopy.h"
#include "support/CuttingLink.h"
#include "support/OfflineTeam.h"

#include <QProcess>
#include <QTest>

namespace {

// Expands to a bare if statement whose QSKIP returns from the calling test function, so it must
// stand as a whole statement of its own. Every test that needs a server copy uses it, and the
// data-driven ones put it after their QFETCH lines.
#define SKIP_ON_FILE()                                                                                                 \
    if (!TestDatabase::onPostgreSql())                                                                                 \
    QSKIP("A local copy is made of a team server's data; run with QV_TEST_ENGINE=postgresql.")

// The result of one run of desk A: exitCode is the process's own code, or -1 when it did not end
// with a normal exit; output is its standard output, trimmed.
struct DeskRun {
    int exitCode = -1;
    QString output;
};

// Desk A as a program of its own; exitAt, when given, cuts its synchronisation off at
// that point of it, as kill -9 would.
// source, when given, is the server's data source A uses instead of its own.
DeskRun runDeskA(const OfflineTeam& team, const QStringList& command, int exitAt = 0, const QString& source = {})
{
    // The process starts from this process's whole environment, so test settings such as the
    // engine and port reach desk A as well.
    QProcess desk;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty source means desk A connects straight to the server as team.a; the network tests
    // pass a source that goes through a cutting link instead.
    environment.insert(QStringLiteral("QV_OTHER_DESK_SOURCE"),
                       source.isEmpty() ? OfflineTeam::serverSource(team.a) : source);
    // With exitAt left at 0 the variable is not set at all, so the synchronisation runs to its
    // end.
    if (exitAt > 0)
        environment.insert(QStringLiteral("QV_SYNC_EXIT_AT"), QString::number(exitAt));
    desk.setProcessEnvironment(environment);
    // Desk A's arguments are its member name followed by the command, for example "pull <copy
    // path>" or "sync <copy path> mine restore".
    desk.start(QStringLiteral(QV_OTHER_DESK), QStringList{team.a} + command);
    // A desk that cannot start, or takes more than two minutes, ends the whole test run through
    // qFatal rather than failing one test.
    if (!desk.waitForStarted() || !desk.waitForFinished(120000))
        qFatal("desk A did not run: %s", qPrintable(desk.errorString()));
    // Standard error only produces a warning; the tests judge a run by its exit code and standard
    // output.
    const QString errors = QString::fromUtf8(desk.readAllStandardError()).trimmed();
    if (!errors.isEmpty())
        qWarning("desk A: %s", qPrintable(errors));
    // A crash reports -1, so the cut-off tests, which expect 9, need desk A to leave through a
    // normal exit with code 9 at the cut.
    return {desk.exitStatus() == QProcess::NormalExit ? desk.exitCode() : -1,
            QString::fromUtf8(desk.readAllStandardOutput()).trimmed()};
}

// Fills desk A's local copy from the server; every scenario does this before making offline
// changes.
DeskRun pullA(const OfflineTeam& team)
{
    return runDeskA(team, {QStringLiteral("pull"), team.copyOf(team.a)});
}

// The defaults answer "mine" to every field conflict and "restore" to a client deleted on the
// server, with no cut.
DeskRun syncA(const OfflineTeam& team, const QString& conflicts = QStringLiteral("mine"),
              const QString& deleted = QStringLiteral("restore"), int exitAt = 0)
{
    return runDeskA(team, {QStringLiteral("sync"), team.copyOf(team.a), conflicts, deleted}, exitAt);
}

// The questions a synchronisation asked, by field ("Company") or "deleted".
QStringList asked(const QString& output)
{
    // Only the lines that start with "conflict " or "deleted " count. For "conflict 7 Company" the
    // text from the third space-separated word onward gives "Company". A summary line such as
    // "sent 0 added 0 resolved 0" adds nothing.
    QStringList questions;
    for (const QString& line : output.split(u'\n')) {
        if (line.startsWith(QLatin1String("conflict ")))
            questions << line.section(u' ', 2);
        else if (line.startsWith(QLatin1String("deleted ")))
            questions << QStringLiteral("deleted");
    }
    return questions;
}

// Splits a log into blocks at CRLF CRLF and drops the empty pieces, so "CALL FROM A\r\n\r\nfirst
// block\r\n\r\n" gives {"CALL FROM A", "first block"}. A lone "(none)" gives {"(none)"}.
QStringList blocks(const QString& log)
{
    QStringList found = log.split(QStringLiteral("\r\n\r\n"), Qt::SkipEmptyParts);
    return found;
}

// Runs "company=X;phone=Y;log=TEXT;delete" on the client, through the program's own
// writes on whatever the shared connection points at.
void act(qint64 clientId, const QString& actions)
{
    // An empty string does nothing, because empty parts are skipped; the data rows rely on this
    // when one side makes no change.
    for (const QString& action : actions.split(u';', Qt::SkipEmptyParts)) {
        const QString what = action.section(u'=', 0, 0);
        // Everything after the first '=' is the value, so a value may itself contain '='. For
        // "delete" the name is the whole action and the value is empty.
        const QString value = action.section(u'=', 1);
        if (what == QLatin1String("company"))
            desk::setField(clientId, QStringLiteral("Company"), value);
        else if (what == QLatin1String("phone"))
            desk::setField(clientId, QStringLiteral("Phone"), value);
        else if (what == QLatin1String("log"))
            desk::logCall(clientId, value);
        else if (what == QLatin1String("delete"))
            desk::remove(clientId);
        else
            QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
}

// Writes straight through the fixture, not through desk, and gives every client the same starting
// state that the expected values refer to: company "Acme", phone "555 0000" and a log with the
// single block "first block".
qint64 addOnServer(TestDatabase& db, const QString& name)
{
    const qint64 id = db.addClient(name, QStringLiteral("Acme"));
    db.execute(QStringLiteral("update ClientDetails set Phone = '555 0000', Comments = ? where ClientID = ?"),
               {QStringLiteral("first block\r\n\r\n"), id});
    return id;
}

// Four clients desk A changed offline: one edited, one added, one removed, and one
// desk B changed meanwhile too, on other fields.
struct FourChanges {
    // Server ClientID of the client that only desk A edits: a new phone and a logged call.
    qint64 edited = 0;
    // Server ClientID of the client desk A deletes.
    qint64 removed = 0;
    // Server ClientID of the client desk A gives a new company while desk B changes its phone and
    // log, so the two sides never touch the same field.
    qint64 shared = 0;
    // Taken after all of A's offline edits and before any synchronisation. The checks compare the
    // SyncApplied count on the server against it.
    qint64 changes = 0; // in A's outbox
};

// The order matters. The three clients must exist on the server before the pull so that the copy
// holds them, and A's edits happen on the copy before switching to B on the server. Like act, a
// failing QCOMPARE here only returns from this function, so callers check currentTestFailed
// afterwards.
void changeFourClients(TestDatabase& db, OfflineTeam& team, FourChanges& four)
{
    four.edited = addOnServer(db, QStringLiteral("Edited"));
    four.removed = addOnServer(db, QStringLiteral("Removed"));
    four.shared = addOnServer(db, QStringLiteral("Shared"));
    QCOMPARE(pullA(team).exitCode, 0);
    team.onCopyOf(team.a);
    act(four.edited, QStringLiteral("phone=here;log=CALL FROM A"));
    // The client added offline gets a provisional number in the copy; its server number is only
    // known after a synchronisation.
    desk::add(QStringLiteral("Met at the fair"), QStringLiteral("ADDED OFFLINE"));
    act(four.removed, QStringLiteral("delete"));
    act(four.shared, QStringLiteral("company=Here Co"));
    // Counted while still on the copy, before switching to the server, so the count is A's outbox.
    four.changes = desk::count(QStringLiteral("select count(*) from SyncOutbox"));
    team.onServerAs(team.b);
    // B changes the shared client's phone and log but not its company, so no question should be
    // asked about it.
    act(four.shared, QStringLiteral("phone=there;log=CALL FROM B"));
}

// The server holds each of the four changes once, and the copy has sent them all.
void checkFourChangesOnce(OfflineTeam& team, const FourChanges& four, const QString& editedCompany, qint64 changedLater)
{
    // Reads the server through the fixture's connection, with no team member's role.
    team.onFixture();
    QCOMPARE(desk::count(QStringLiteral("select count(*) from ClientDetails where ClientName = 'Met at the fair'")), 1);
    QCOMPARE(desk::read(four.edited, QStringLiteral("Phone")), QStringLiteral("here"));
    QCOMPARE(desk::read(four.edited, QStringLiteral("Company")), editedCompany);
    QCOMPARE(blocks(desk::read(four.edited, QStringLiteral("Comments"))),
             (QStringList{QStringLiteral("CALL FROM A"), QStringLiteral("first block")}));
    // A removed client reads as "(none)", and the deletion shows as one row in DeletedClients.
    QCOMPARE(desk::read(four.removed, QStringLiteral("Phone")), QStringLiteral("(none)"));
    QCOMPARE(desk::count(QStringLiteral("select count(*) from DeletedClients where ClientID = ?"), {four.removed}), 1);
    QCOMPARE(desk::read(four.shared, QStringLiteral("Company")), QStringLiteral("Here Co"));
    QCOMPARE(desk::read(four.shared, QStringLiteral("Phone")), QStringLiteral("there"));
    QCOMPARE(blocks(desk::read(four.shared, QStringLiteral("Comments"))),
             (QStringList{QStringLiteral("CALL FROM B"), QStringLiteral("first block")}));
    // Each change made offline was applied exactly once.
    QCOMPARE(desk::count(QStringLiteral("select count(*) from SyncApplied")), four.changes + changedLater);
    // Nothing may be left in A's outbox once the last synchronisation has finished.
    QCOMPARE(data::offline::pendingChangeCount(team.copyOf(team.a)), 0);
    team.onCopyOf(team.a);
    // Checks the copy itself: no client may still carry a provisional number, so the added client
    // was renumbered exactly once.
    QCOMPARE(desk::count(QStringLiteral("select count(*) from ClientDetails where ClientID >= ?"),
                         {data::offline::kFirstProvisionalClientId}),
             0);
    QCOMPARE(desk::count(QStringLiteral("select count(*) from ClientDetails where ClientName = 'Met at the fair'")), 1);
}

} // namespace

class OfflineSyncTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prepareWidgetTests(); }

    void logsGrowOnBothSides_data();
    void logsGrowOnBothSides();
    void outcomesFollowTheRules_data();
    void outcomesFollowTheRules();
    void clientAddedOfflineGetsTheServersNumber();
    void manyClientsGoInGroupsEachOnce();
    void cutOffSyncCompletesEveryChangeOnce_data();
    void cutOffSyncCompletesEveryChangeOnce();
    void lostNetworkMidSyncCompletesEveryChangeOnce_data();
    void lostNetworkMidSyncCompletesEveryChangeOnce();
};

void OfflineSyncTest::logsGrowOnBothSides_data()
{
    // Each row gives the log as it was at the last pull, after A's edits and after B's edits, and
    // then the merge expected.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("merged"); // "(conflict)" when the log cannot be merged

    const QString sep = QStringLiteral("\r\n\r\n");
    const QString old = QStringLiteral("OLD") + sep;
    // Both sides add blocks above OLD: A's new blocks come first in A's order, then B's, then the
    // shared old ones.
    QTest::newRow("blocks on both sides")
        << old << QStringLiteral("A2") + sep + QStringLiteral("A1") + sep + old << QStringLiteral("B1") + sep + old
        << QStringLiteral("A2") + sep + QStringLiteral("A1") + sep + QStringLiteral("B1") + sep + old;
    QTest::newRow("blocks here only") << old << QStringLiteral("A1") + sep + old << old
                                      << QStringLiteral("A1") + sep + old;
    // With an empty base there is nothing in common to keep, and the row expects A's block
    // followed by B's.
    QTest::newRow("empty log before") << QString() << QStringLiteral("A1") + sep << QStringLiteral("B1") + sep
                                      << QStringLiteral("A1") + sep + QStringLiteral("B1") + sep;
    // A replaced the log text instead of adding a block above OLD, and the row expects no merge at
    // all.
    QTest::newRow("log rewritten here") << old << QStringLiteral("REWRITTEN") << QStringLiteral("B1") + sep + old
                                        << QStringLiteral("(conflict)");
}

void OfflineSyncTest::logsGrowOnBothSides()
{
    QFETCH(QString, base);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, merged);
    // mergeLog returns an empty optional when it cannot merge; that is mapped to "(conflict)" so
    // it compares with the data column.
    QCOMPARE(data::offline::mergeLog(base, mine, theirs).value_or(QStringLiteral("(conflict)")), merged);
    // Through the whole row: a log that cannot be merged is a conflict like any field.
    const int at = data::offline::clientColumnIndex(QStringLiteral("Comments"));
    // Every other column stays empty in all three rows, so any conflict can only come from
    // Comments.
    data::offline::RowTexts baseRow(data::offline::clientColumns().size());
    data::offline::RowTexts mineRow = baseRow, theirsRow = baseRow;
    baseRow[static_cast<std::size_t>(at)] = base;
    mineRow[static_cast<std::size_t>(at)] = mine;
    theirsRow[static_cast<std::size_t>(at)] = theirs;
    const data::offline::RowMerge row = data::offline::mergeClientRow(baseRow, mineRow, theirsRow);
    // The row has no conflicts exactly when the log alone merged.
    QCOMPARE(row.conflicts.empty(), merged != QLatin1String("(conflict)"));
    if (row.conflicts.empty())
        QCOMPARE(row.merged[static_cast<std::size_t>(at)].value_or(QString()), merged);
}

void OfflineSyncTest::outcomesFollowTheRules_data()
{
    // Each row sets up one client: A's actions on the copy, B's on the server, then A's answers.
    // The rest is what the synchronisation must ask and what the server must hold afterwards.
    QTest::addColumn<QString>("mine");    // done on desk A's copy while offline
    QTest::addColumn<QString>("theirs");  // done by desk B on the server meanwhile
    QTest::addColumn<QString>("answer");  // to every conflict: mine or theirs
    QTest::addColumn<QString>("deleted"); // to a client deleted on the server: restore or drop
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("company"); // on the server afterwards; "(none)" when gone
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QStringList>("log");

    const QStringList none;
    const QStringList first{QStringLiteral("first block")};
    QTest::newRow("changed here only") << "phone=here"
                                       << ""
                                       << "theirs"
                                       << "drop" << none << "Acme"
                                       << "here" << first;
    QTest::newRow("different fields on each side") << "company=Here Co"
                                                   << "phone=there"
                                                   << "theirs"
                                                   << "drop" << none << "Here Co"
                                                   << "there" << first;
    QTest::newRow("same field, keep mine") << "company=Mine Co"
                                           << "company=Their Co"
                                           << "mine"
                                           << "drop" << QStringList{"Company"} << "Mine Co"
                                           << "555 0000" << first;
    QTest::newRow("same field, keep theirs") << "company=Mine Co"
                                             << "company=Their Co"
                                             << "theirs"
                                             << "drop" << QStringList{"Company"} << "Their Co"
                                             << "555 0000" << first;
    QTest::newRow("same field, same value") << "company=Same Co"
                                            << "company=Same Co"
                                            << "theirs"
                                            << "drop" << none << "Same Co"
                                            << "555 0000" << first;
    // Calls logged on both sides merge without a question, newest first: A's block, then B's, then
    // the old one.
    QTest::newRow("both logged calls") << "log=CALL FROM A"
                                       << "log=CALL FROM B"
                                       << "theirs"
                                       << "drop" << none << "Acme"
                                       << "555 0000" << QStringList{"CALL FROM A", "CALL FROM B", "first block"};
    QTest::newRow("logged and edited on both sides")
        << "log=CALL FROM A;phone=here"
        << "log=CALL FROM B;company=B Co"
        << "theirs"
        << "drop" << none << "B Co"
        << "here" << QStringList{"CALL FROM A", "CALL FROM B", "first block"};
    // B deleted the client while A edited it. "restore" brings it back with A's phone and log, and
    // the run asks one "deleted" question.
    QTest::newRow("deleted there, restored with the edits") << "phone=here;log=CALL FROM A"
                                                            << "delete"
                                                            << "theirs"
                                                            << "restore" << QStringList{"deleted"} << "Acme"
                                                            << "here" << QStringList{"CALL FROM A", "first block"};
    QTest::newRow("deleted there, edits dropped") << "phone=here"
                                                  << "delete"
                                                  << "theirs"
                                                  << "drop" << QStringList{"deleted"} << "(none)"
                                                  << "(none)" << none;
    QTest::newRow("deleted here") << "delete"
                                  << ""
                                  << "theirs"
                                  << "drop" << none << "(none)"
                                  << "(none)" << none;
    // Here A deleted and B edited, and the question shows as "(deleted)". With "theirs" the client
    // stays, with B's phone and no edit from A.
    QTest::newRow("deleted here, changed there, keep theirs") << "delete"
                                                              << "phone=there"
                                                              << "theirs"
                                                              << "drop" << QStringList{"(deleted)"} << "Acme"
                                                              << "there" << first;
    // With "mine" A's deletion wins over B's edit and the client is gone from the server.
    QTest::newRow("deleted here, changed there, keep mine") << "delete"
                                                            << "phone=there"
                                                            << "mine"
                                                            << "drop" << QStringList{"(deleted)"} << "(none)"
                                                            << "(none)" << none;
}

void OfflineSyncTest::outcomesFollowTheRules()
{
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, answer);
    QFETCH(QString, deleted);
    QFETCH(QStringList, questions);
    QFETCH(QString, company);
    QFETCH(QString, phone);
    QFETCH(QStringList, log);
    // The data is fetched first, so a run on the file engine still skips every row.
    SKIP_ON_FILE();
    RolesToDrop roles;
    TestDatabase db;
    OfflineTeam team(db, roles);
    // The client is made on the server and pulled, so A's copy and the server start from the same
    // row.
    const qint64 id = addOnServer(db, QStringLiteral("Shared client"));
    QCOMPARE(pullA(team).exitCode, 0);

    // A's actions go to the copy while offline and B's go to the server, in this process. Only the
    // synchronisation runs as desk A's program.
    team.onCopyOf(team.a);
    act(id, mine);
    team.onServerAs(team.b);
    act(id, theirs);

    // The answers are passed as arguments, so desk A answers without asking anyone.
    const DeskRun run = syncA(team, answer, deleted);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(asked(run.output), questions);
    team.onFixture();
    QCOMPARE(desk::read(id, QStringLiteral("Company")), company);
    QCOMPARE(desk::read(id, QStringLiteral("Phone")), phone);
    // A client that is gone reads "(none)" for Comments too, which blocks turns into {"(none)"}.
    QCOMPARE(blocks(desk::read(id, QStringLiteral("Comments"))),
             company == QLatin1String("(none)") ? QStringList{QStringLiteral("(none)")} : log);
    // The sum of all row versions records the server's state; the second run below must leave it
    // unchanged.
    const qint64 version = desk::count(QStringLiteral("select coalesce(sum(RowVersion), 0) from ClientDetails"));

    // The copy now holds what the server holds, with nothing left to send.
    QCOMPARE(data::offline::pendingChangeCount(team.copyOf(team.a)), 0);
    // The copy must now match the server on both fields checked, whichever side won.
    team.onCopyOf(team.a);
    QCOMPARE(desk::read(id, QStringLiteral("Company")), company);
    QCOMPARE(desk::read(id, QStringLiteral("Phone")), phone);

    // A synchronisation run again finds nothing to do.
    const DeskRun again = syncA(team, answer, deleted);
    // The first output line is the summary; a run with nothing to send sends, adds and resolves
    // nothing.
    QCOMPARE(again.output.split(u'\n').first(), QStringLiteral("sent 0 added 0 resolved 0"));
    team.onFixture();
    QCOMPARE(desk::count(QStringLiteral("select coalesce(sum(RowVersion), 0) from ClientDetails")), version);
}

void OfflineSyncTest::clientAddedOfflineGetsTheServersNumber()
{
    SKIP_ON_FILE();
    RolesToDrop roles;
    TestDatabase db;
    OfflineTeam team(db, roles);
    addOnServer(db, QStringLiteral("Already there"));
    QCOMPARE(pullA(team).exitCode, 0);
    team.onCopyOf(team.a);
    // desk::add returns the client's number in the copy, which is provisional until the server
    // gives it one.
    const qint64 provisional = desk::add(QStringLiteral("Met at the fair"), QStringLiteral("ADDED OFFLINE"));
    desk::logCall(provisional, QStringLiteral("CALL FROM A"));
    desk::setField(provisional, QStringLiteral("Phone"), QStringLiteral("555 7777"));

    const DeskRun run = syncA(team);
    QCOMPARE(run.exitCode, 0);
    // The added client counts once as sent and once as added.
    QVERIFY2(run.output.startsWith(QLatin1String("sent 1 added 1")), qPrintable(run.output));
    team.onFixture();
    // desk::count returns the first column of the first row, so here it fetches the ClientID.
    const qint64 id = desk::count(QStringLiteral("select ClientID from ClientDetails where ClientName = ?"),
                                  {QStringLiteral("Met at the fair")});
    QVERIFY(!data::offline::isProvisionalClientId(id));
    QCOMPARE(desk::read(id, QStringLiteral("Phone")), QStringLiteral("555 7777"));
    QCOMPARE(blocks(desk::read(id, QStringLiteral("Comments"))),
             (QStringList{QStringLiteral("CALL FROM A"), QStringLiteral("ADDED OFFLINE")}));
    // The person who sent it owns it.
    QCOMPARE(desk::read(id, QStringLiteral("OwnerID")), QString::number(team.aId));
    // Everything in the copy that named the provisional number names the server's now.
    team.onCopyOf(team.a);
    QCOMPARE(desk::read(id, QStringLiteral("Phone")), QStringLiteral("555 7777"));
    QCOMPARE(desk::count(QStringLiteral("select count(*) from ClientDetails where ClientID >= ?"),
                         {data::offline::kFirstProvisionalClientId}),
             0);
    // The history rows follow the client to the server's number: none remain under the provisional
    // one, and some exist under the new one.
    QCOMPARE(desk::count(QStringLiteral("select count(*) from ClientHistory where ClientID = ?"), {provisional}), 0);
    QVERIFY(desk::count(QStringLiteral("select count(*) from ClientHistory where ClientID = ?"), {id}) > 0);
}

void OfflineSyncTest::manyClientsGoInGroupsEachOnce()
{
    SKIP_ON_FILE();
    RolesToDrop roles;
    TestDatabase db;
    OfflineTeam team(db, roles);
    // Over two groups' worth, with clients the group cannot settle by itself inside them.
    constexpr int kClients = 230;
    QList<qint64> ids;
    for (int i = 0; i < kClients; ++i)
        ids << addOnServer(db, QStringLiteral("Client %1").arg(i));
    QCOMPARE(pullA(team).exitCode, 0);
    team.onCopyOf(team.a);
    for (qint64 id : ids)
        act(id, QStringLiteral("phone=from A"));
    // One client also gets a log block, so a group carries more than one kind of change.
    act(ids[5], QStringLiteral("log=CALL FROM A"));
    const qint64 changes = desk::count(QStringLiteral("select count(*) from SyncOutbox"));
    // The three special clients sit at different points in the list, so different groups have to
    // handle them.
    const qint64 conflicted = ids[150];
    const qint64 deletedThere = ids[101];
    const qint64 changedThere = ids[199];
    team.onServerAs(team.b);
    act(conflicted, QStringLiteral("phone=from B"));
    act(deletedThere, QStringLiteral("delete"));
    // B changes other fields than A here, so this client is merged without a question.
    act(changedThere, QStringLiteral("company=B Co;log=CALL FROM B"));

    const DeskRun first = syncA(team, QStringLiteral("mine"), QStringLiteral("restore"));
    QCOMPARE(first.exitCode, 0);
    QStringList questions = asked(first.output);
    // Sorted so the check does not depend on which group asked first. One Phone conflict and one
    // deleted client are expected, nothing for changedThere.
    questions.sort();
    QCOMPARE(questions, (QStringList{QStringLiteral("Phone"), QStringLiteral("deleted")}));

    team.onFixture();
    // Every phone is A's, including the conflicted one (answered "mine") and the one B deleted
    // (restored).
    for (qint64 id : ids)
        QCOMPARE(desk::read(id, QStringLiteral("Phone")), QStringLiteral("from A"));
    QCOMPARE(desk::read(changedThere, QStringLiteral("Company")), QStringLiteral("B Co"));
    QCOMPARE(blocks(desk::read(changedThere, QStringLiteral("Comments"))),
             (QStringList{QStringLiteral("CALL FROM B"), QStringLiteral("first block")}));
    QCOMPARE(blocks(desk::read(ids[5], QStringLiteral("Comments"))),
             (QStringList{QStringLiteral("CALL FROM A"), QStringLiteral("first block")}));
    // Every outbox entry was applied exactly once, however the groups split them.
    QCOMPARE(desk::count(QStringLiteral("select count(*) from SyncApplied")), changes);
    QCOMPARE(data::offline::pendingChangeCount(team.copyOf(team.a)), 0);

    // Run again, it finds nothing to send and asks nothing.
    const DeskRun second = syncA(team);
    QCOMPARE(second.exitCode, 0);
    QVERIFY(asked(second.output).isEmpty());
    // A second run adds no SyncApplied rows.
    QCOMPARE(desk::count(QStringLiteral("select count(*) from SyncApplied")), changes);
}

void OfflineSyncTest::cutOffSyncCompletesEveryChangeOnce_data()
{
    // Which point of the synchronisation desk A exits at, counted as QV_SYNC_EXIT_AT counts it.
    QTest::addColumn<int>("exitAt");
    // The client changed again here before the next synchronisation, if any.
    QTest::addColumn<QString>("changedAgain");
    // Two points per transaction pair: after the server's commit, and after the copy's
    // (a group) or before it (a client on its own). Four clients: the edited and the
    // shared one go as a group, then the one added here and the removed one.
    for (int point = 1; point <= 6; ++point)
        QTest::addRow("cut off at point %d", point) << point << QString();
    // After the first commit the server holds the group's changes but the copy does not know it; A
    // then edits the edited client again.
    QTest::newRow("cut off after the first commit, changed again") << 1 << QStringLiteral("edited");
    // Point 3 cuts after the added client's server commit, before the copy records its new number.
    // A then changes that client again.
    QTest::newRow("cut off after the new client's commit, changed again") << 3 << QStringLiteral("added");
}

void OfflineSyncTest::cutOffSyncCompletesEveryChangeOnce()
{
    QFETCH(int, exitAt);
    QFETCH(QString, changedAgain);
    // At most one of these is true for a row, since changedAgain holds one value.
    const bool editedAgain = changedAgain == QLatin1String("edited");
    const bool addedAgain = changedAgain == QLatin1String("added");
    SKIP_ON_FILE();
    RolesToDrop roles;
    TestDatabase db;
    OfflineTeam team(db, roles);
    FourChanges four;
    changeFourClients(db, team, four);
    if (QTest::currentTestFailed())
        return;

    // Exit code 9 shows desk A stopped at the cut, not after finishing or failing.
    QCOMPARE(syncA(team, QStringLiteral("mine"), QStringLiteral("restore"), exitAt).exitCode, 9);
    // The changes made here after the cut, each one more for the server to keep once.
    qint64 changedLater = 0;
    // Counts the outbox entries an extra change adds. Only one branch below runs per row, so
    // assigning rather than adding is enough.
    const auto changeHere = [&](qint64 clientId, const QString& actions) {
        const qint64 before = desk::count(QStringLiteral("select count(*) from SyncOutbox"));
        act(clientId, actions);
        changedLater = desk::count(QStringLiteral("select count(*) from SyncOutbox")) - before;
    };
    if (editedAgain) {
        // This process is still connected to the server as B after changeFourClients, so it moves
        // to the copy first.
        team.onCopyOf(team.a);
        changeHere(four.edited, QStringLiteral("company=Again Co"));
    }
    if (addedAgain) {
        // Still under its provisional number here: the copy never heard back.
        team.onCopyOf(team.a);
        // The added client is found by name, since its number in the copy is the provisional one.
        const qint64 added = desk::count(QStringLiteral("select ClientID from ClientDetails where ClientName = ?"),
                                         {QStringLiteral("Met at the fair")});
        QVERIFY(data::offline::isProvisionalClientId(added));
        changeHere(added, QStringLiteral("company=Again Co;log=CALL AFTER THE CUT"));
    }
    // A normal run with the default answers must finish whatever the cut left half done.
    const DeskRun clean = syncA(team);
    QCOMPARE(clean.exitCode, 0);

    // The edited client's company is "Again Co" only when A changed it after the cut; otherwise it
    // keeps the server's "Acme".
    checkFourChangesOnce(team, four, editedAgain ? QStringLiteral("Again Co") : QStringLiteral("Acme"), changedLater);
    if (addedAgain) {
        team.onFixture();
        const qint64 added = desk::count(QStringLiteral("select ClientID from ClientDetails where ClientName = ?"),
                                         {QStringLiteral("Met at the fair")});
        // The change made under the provisional number reaches the client under its server number,
        // with the new block above the first one.
        QCOMPARE(desk::read(added, QStringLiteral("Company")), QStringLiteral("Again Co"));
        QCOMPARE(blocks(desk::read(added, QStringLiteral("Comments"))),
                 (QStringList{QStringLiteral("CALL AFTER THE CUT"), QStringLiteral("ADDED OFFLINE")}));
    }
}

void OfflineSyncTest::lostNetworkMidSyncCompletesEveryChangeOnce_data()
{
    // The number of the desk's commit at which the link is cut.
    QTest::addColumn<int>("commit");
    QTest::addColumn<bool>("afterCommit"); // the server got the commit before the link went down
    // The desk's commits: the first sets up its connection, then come the group of edited
    // clients, the added client and the removed one. Before a commit the server keeps
    // nothing of it; after one, it kept the changes and the desk never heard so.
    QTest::newRow("before the group's commit") << 2 << false;
    QTest::newRow("after the group's commit") << 2 << true;
    QTest::newRow("after the added client's commit") << 3 << true;
    QTest::newRow("after the removed client's commit") << 4 << true;
}

void OfflineSyncTest::lostNetworkMidSyncCompletesEveryChangeOnce()
{
    QFETCH(int, commit);
    QFETCH(bool, afterCommit);
    SKIP_ON_FILE();
    RolesToDrop roles;
    TestDatabase db;
    OfflineTeam team(db, roles);
    FourChanges four;
    changeFourClients(db, team, four);
    if (QTest::currentTestFailed())
        return;

    {
        // The link sits between desk A and the PostgreSQL server on QV_TEST_PGPORT and drops the
        // connection at the given commit, before or after the server receives it. The block ends
        // its life before the clean run.
        CuttingLink link(static_cast<quint16>(qEnvironmentVariableIntValue("QV_TEST_PGPORT")), commit,
                         afterCommit ? CuttingLink::Cut::AfterCommit : CuttingLink::Cut::BeforeCommit);
        const QString throughLink = team.serverSourceThrough(team.a, link.port());
        // No exit point is passed, so only the link interrupts this run.
        const DeskRun cut = runDeskA(
            team, {QStringLiteral("sync"), team.copyOf(team.a), QStringLiteral("mine"), QStringLiteral("restore")}, 0,
            throughLink);
        // The link must really have cut, or the row would test nothing.
        QVERIFY(link.hasCut());
        // A lost connection makes desk A exit with code 1, unlike the deliberate cut's 9.
        QCOMPARE(cut.exitCode, 1);
    }
    // This run connects to the server directly, not through the link.
    QCOMPARE(syncA(team).exitCode, 0);
    // No changes were made between the runs, so nothing beyond A's original outbox should be
    // applied.
    checkFourChangesOnce(team, four, QStringLiteral("Acme"), 0);
}

// Generates main(), which runs every private slot of OfflineSyncTest.
QTEST_MAIN(OfflineSyncTest)
#include "test_offline_sync.moc"
