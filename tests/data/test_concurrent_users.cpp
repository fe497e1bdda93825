// Several desks on one database at once. The other desks are separate programs
// (qv_other_desk) running the program's own data layer; the waiting rival of the city
// race is a connection of the test's own that holds its insert uncommitted.
#include "admin/frmOptions.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientResults.h"
#include "data/clients/ClientUpdates.h"
#include "data/engine/Connection.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <future>
#include <memory>
#include <thread>

namespace {

// Each of the two desks adds this many blocks; the checks compare against twice it, e.g. 200
// matches, 200 distinct block texts and RowVersion 200.
constexpr int kBlocksPerDesk = 100;

// The caller owns the running process; a desk that fails to start ends the whole run through
// qFatal, not just the current test.
std::unique_ptr<QProcess> startDesk(const QStringList& arguments)
{
    auto desk = std::make_unique<QProcess>();
    desk->start(QStringLiteral(QV_OTHER_DESK), arguments);
    if (!desk->waitForStarted())
        qFatal("the other desk did not start: %s", qPrintable(desk->errorString()));
    return desk;
}

// Runs a desk to its end; its output, or the test fails with its errors.
QString runDesk(const QStringList& arguments, int expectedExit = 0)
{
    // The result of waitForFinished is not checked; the exit code alone decides the outcome.
    const std::unique_ptr<QProcess> desk = startDesk(arguments);
    desk->waitForFinished(60000);
    const QString errors = QString::fromUtf8(desk->readAllStandardError());
    if (desk->exitCode() != expectedExit)
        qWarning("the other desk ended with %d: %s", desk->exitCode(), qPrintable(errors));
    // A wrong exit code returns "exit N" in place of the output, so a QCOMPARE with the expected
    // output fails showing the code, e.g. "exit 1" where exit 2 was expected.
    return desk->exitCode() == expectedExit ? QString::fromUtf8(desk->readAllStandardOutput()).trimmed()
                                            : QStringLiteral("exit %1").arg(desk->exitCode());
}

// Waits up to 30 s at a time for a whole line; if no data comes in time it returns what is on
// standard error, so a comparison with the expected line fails showing the desk's errors.
QString readLine(QProcess& desk)
{
    while (!desk.canReadLine()) {
        if (!desk.waitForReadyRead(30000))
            return QString::fromUtf8(desk.readAllStandardError());
    }
    return QString::fromUtf8(desk.readLine()).trimmed();
}

// Only the id, the version the desk is showing, the name and a fixed date are set; a save whose
// shownVersion is behind the stored version is refused, as the first test shows.
data::ClientDetailsUpdate renamed(qint64 clientId, qint64 shownVersion, const QString& name)
{
    data::ClientDetailsUpdate update;
    update.clientId = clientId;
    update.shownVersion = shownVersion;
    update.clientName = name;
    update.lastModifiedOn = QDate(2007, 3, 9);
    return update;
}

// The client as the results screen would read it again.
std::pair<QString, qint64> reloaded(qint64 clientId)
{
    std::pair<QString, qint64> shown;
    // Opens its own connection for the read; if no row comes back, the pair stays an empty name
    // with version 0.
    data::ConnectionScope connection;
    data::readClientResult(connection, clientId, [&](const data::ClientResultTexts& row) {
        shown = {QString::fromUtf8(row[data::ResultColumn::ClientName]),
                 QString::fromUtf8(row[data::ResultColumn::RowVersion]).toLongLong()};
    });
    return shown;
}

} // namespace

// Each test drives other desks as separate processes and runs this desk's saves in-process against
// the same database.
class ConcurrentUsersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prepareWidgetTests(); }
    void init()
    {
        // In-process saves run as "asha", which the other desk reports back when its own save is
        // refused.
        data::CurrentUser().userName = QStringLiteral("asha");
        // Cleared so that lastText reports only the message shown by the current test.
        ui::MessageBox::clearShown();
    }

    void laterSaveHearsOfTheEarlierOne();
    void twoDesksAddingBlocksLoseNone_data();
    void twoDesksAddingBlocksLoseNone();
    void racingCityIsStoredOnce();
    void writeLosingARaceIsRunAgain_data();
    void writeLosingARaceIsRunAgain();
};

// The other desk moves the client from version 0 to 1; this desk's save, still at version 0, must
// be refused with the stored row's user, version and change time.
void ConcurrentUsersTest::laterSaveHearsOfTheEarlierOne()
{
    TestDatabase db;
    const qint64 id = db.addClient(QStringLiteral("Original"), QStringLiteral("Acme"));
    // The change time must fall between one second before the other desk's save and the moment of
    // the check.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Both desks show version 0; Bob saves first.
    QCOMPARE(runDesk({QStringLiteral("bob"), QStringLiteral("save"), QString::number(id), QStringLiteral("0"),
                      QStringLiteral("Bob's name")}),
             QStringLiteral("saved 1"));

    // Stays empty if no ClientChangedError is thrown, and the QVERIFY below then fails.
    std::optional<data::RowChange> told;
    try {
        data::updateClientDetails(renamed(id, 0, QStringLiteral("Asha's name")));
    } catch (const data::ClientChangedError& changed) {
        told = changed.stored();
    }
    QVERIFY(told);
    QCOMPARE(told->changedBy, QStringLiteral("bob"));
    QCOMPARE(told->version, 1);
    QVERIFY(told->changedAt >= before && told->changedAt <= QDateTime::currentDateTimeUtc());
    // The refused save has already closed the shared connection.
    QVERIFY(!data::isConnectionOpen());
    // Reloading shows Bob's change, at its version.
    QCOMPARE(reloaded(id), std::make_pair(QStringLiteral("Bob's name"), qint64(1)));

    // Overwriting saves over the change Asha was told about...
    QCOMPARE(data::updateClientDetails(renamed(id, told->version, QStringLiteral("Asha's name"))).version, 2);
    // Saving from version 1, the one reported, succeeds and gives version 2.
    QCOMPARE(reloaded(id), std::make_pair(QStringLiteral("Asha's name"), qint64(2)));
    // ...and Bob, still on the version he saved, hears of Asha's in turn.
    QCOMPARE(runDesk({QStringLiteral("bob"), QStringLiteral("save"), QString::number(id), QStringLiteral("1"),
                      QStringLiteral("Bob again")},
                     2),
             QStringLiteral("changed by asha"));
    // The other desk's refused save left the stored name untouched.
    QCOMPARE(reloaded(id).first, QStringLiteral("Asha's name"));
}

void ConcurrentUsersTest::twoDesksAddingBlocksLoseNone_data()
{
    QTest::addColumn<QString>("isolation");
    // PostgreSQL runs one row for each isolation level; a database file runs a single row with
    // empty isolation, which skips the ALTER DATABASE.
    if (TestDatabase::onPostgreSql()) {
        QTest::newRow("read committed") << "read committed";
        QTest::newRow("repeatable read") << "repeatable read";
        QTest::newRow("serializable") << "serializable";
    } else {
        QTest::newRow("one database file") << QString();
    }
}

// Two desks append blocks to the same client's Comments at the same time; every block must be
// stored exactly once.
void ConcurrentUsersTest::twoDesksAddingBlocksLoseNone()
{
    QFETCH(QString, isolation);
    TestDatabase db;
    const qint64 id = db.addClient(QStringLiteral("Busy Client"), QStringLiteral("Acme"));
    if (!isolation.isEmpty()) {
        // Every connection made from now on works at this level unless it asks otherwise.
        TestDatabase::runOnServer(QStringLiteral("ALTER DATABASE %1 SET default_transaction_isolation = '%2'")
                                      .arg(db.serverDatabase(), isolation));
    }

    std::vector<std::unique_ptr<QProcess>> desks;
    for (const char* user : {"bob", "carla"})
        desks.push_back(startDesk(
            {QLatin1String(user), QStringLiteral("blocks"), QString::number(id), QString::number(kBlocksPerDesk)}));
    // Each desk prints "ready" before waiting for "go", so both are running before either starts
    // writing.
    for (auto& desk : desks)
        QCOMPARE(readLine(*desk), QStringLiteral("ready"));
    // Written out at once: a buffered write would reach each desk only while the test
    // waits for that one, and the desks would take turns.
    for (auto& desk : desks) {
        desk->write("go\n");
        QVERIFY(desk->waitForBytesWritten());
    }
    // Summed from each desk's last line, "retries N"; mid(8) skips the 8 characters of "retries ",
    // e.g. "retries 3" gives 3.
    int retries = 0;
    for (auto& desk : desks) {
        QVERIFY(desk->waitForFinished(120000));
        // Read before the exit check so that a failing desk's errors appear in the failure
        // message.
        const QByteArray errors = desk->readAllStandardError();
        QVERIFY2(desk->exitCode() == 0, errors.constData());
        const QString summary = readLine(*desk);
        QVERIFY2(summary.startsWith(QLatin1String("retries ")), qPrintable(summary));
        retries += summary.mid(8).toInt();
    }
    qInfo("writes started again after losing a race: %d", retries);

    const data::RecordSet stored =
        db.query(QStringLiteral("select Comments, RowVersion from ClientDetails where ClientID = ?"), {id});
    const QString log = stored.text(QStringLiteral("Comments"));
    // blocks counts every match and found keeps only distinct ones; both equal to 200 means no
    // block was lost and none written twice.
    const QRegularExpression block(QStringLiteral("BLOCK (\\d+) OF (\\w+)"));
    QSet<QString> found;
    int blocks = 0;
    for (auto match = block.globalMatch(log); match.hasNext(); ++blocks)
        found.insert(match.next().captured(0));
    QCOMPARE(blocks, 2 * kBlocksPerDesk);
    QCOMPARE(found.size(), 2 * kBlocksPerDesk);
    // Each block save raised the version by one, so 200 saves end at version 200.
    QCOMPARE(stored.field(QStringLiteral("RowVersion")).toInt(), 2 * kBlocksPerDesk);
}

void ConcurrentUsersTest::racingCityIsStoredOnce()
{
    TestDatabase db;
    // count yields the single value selected, here India's CountryID.
    const qint64 india =
        db.count(QStringLiteral("select CountryID from Country where CountryName = ?"), {QStringLiteral("India")});
    admin::frmOptions screen;
    // A city is added to the country chosen in this list, so India is selected before the click.
    const QList<QListWidgetItem*> found = screen.lstCountry()->findItems(QStringLiteral("India"), Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    found.first()->setSelected(true);

    // The rival has added the city in another letter case and not yet committed when
    // this desk looks for it: this desk finds nothing, so the database must settle it.
    std::promise<void> holding;
    // Lets the main thread wait until the rival's insert has run but is not yet committed.
    std::future<void> held = holding.get_future();
    QString rivalFailure;
    std::thread rival([&] {
        const QString name = QStringLiteral("city-rival");
        {
            QSqlDatabase conn = db.separateConnection(name);
            QSqlQuery q(conn);
            if (!conn.transaction() ||
                !q.exec(QStringLiteral("insert into City (CityName, CountryID) values ('Springfield', %1)").arg(india)))
                rivalFailure = q.lastError().text();
            // Set even when the insert failed, so the main thread does not wait for ever; the
            // commit is then skipped.
            holding.set_value();
            // The insert stays uncommitted for 700 ms, long enough for the click below to run into
            // it.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            if (rivalFailure.isEmpty() && !conn.commit())
                rivalFailure = conn.lastError().text();
            conn.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    held.wait();
    // Upper case, while the rival stored "Springfield", so the two names differ only by case.
    screen.txtCityName()->setText(QStringLiteral("SPRINGFIELD"));
    QTest::mouseClick(screen.cmdAddcity(), Qt::LeftButton);
    // Joined before rivalFailure is read, because the thread writes it.
    rival.join();

    QVERIFY2(rivalFailure.isEmpty(), qPrintable(rivalFailure));
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral(" City name already exists.Please enter a new city"));
    QCOMPARE(db.count(QStringLiteral("select count(*) from City where CountryID = ? and lower(CityName) = ?"),
                      {india, QStringLiteral("springfield")}),
             1);
}

void ConcurrentUsersTest::writeLosingARaceIsRunAgain_data()
{
    // With one refusal the retried save goes through; with 100 the layer gives up long before the
    // trigger stops refusing.
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("saved");
    QTest::newRow("lost once") << 1 << true;
    QTest::newRow("lost every time") << 100 << false;
}

void ConcurrentUsersTest::writeLosingARaceIsRunAgain()
{
    QFETCH(int, failures);
    QFETCH(bool, saved);
    if (!TestDatabase::onPostgreSql())
        QSKIP("the server's serialization failure; a database file has its write lock instead");
    TestDatabase db;
    const qint64 id = db.addClient(QStringLiteral("Original"), QStringLiteral("Acme"));
    // The server refuses the first writes as it refuses the loser of a race; the
    // sequence counts the refusals, since the refused transactions keep nothing.
    {
        // With failures 1, the first update's nextval returns 1, which is refused; the retry gets
        // 2 and passes.
        QSqlDatabase direct = db.separateConnection(QStringLiteral("race-loser"));
        for (const QString& statement :
             {QStringLiteral("create sequence lost_races"),
              QStringLiteral("create function lose_race() returns trigger language plpgsql as $$ begin "
                             "if nextval('lost_races') <= %1 then "
                             "raise exception 'simulated race' using errcode = 'serialization_failure'; "
                             "end if; return new; end $$")
                  .arg(failures),
              QStringLiteral("create trigger lose_race before update on ClientDetails "
                             "for each row execute function lose_race()")}) {
            QSqlQuery q(direct);
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        }
        direct.close();
    }
    // Called once the scope has destroyed direct, so no object still uses the named connection.
    QSqlDatabase::removeDatabase(QStringLiteral("race-loser"));
    // The counter covers the whole process, so only the change from this value belongs to this
    // save.
    const int retriesBefore = data::concurrentWriteRetries();

    QString failure;
    try {
        data::updateClientDetails(renamed(id, 0, QStringLiteral("Renamed")));
    } catch (const data::DbError& error) {
        failure = error.message();
        // A save that keeps losing is reported as Busy.
        QCOMPARE(error.failure(), data::DbFailure::Busy);
    }
    QCOMPARE(failure.isEmpty(), saved);
    QCOMPARE(reloaded(id).first, saved ? QStringLiteral("Renamed") : QStringLiteral("Original"));
    // A few tries, not one per failure the server cares to give.
    const int retries = data::concurrentWriteRetries() - retriesBefore;
    // Losing once takes exactly one retry; losing every time takes more than one but fewer than
    // 10.
    QVERIFY2(saved ? retries == 1 : retries > 1 && retries < 10, qPrintable(QString::number(retries)));
}

// A full application object, as the options screen in the city test is a widget.
QTEST_MAIN(ConcurrentUsersTest)
#include "test_concurrent_users.moc"
