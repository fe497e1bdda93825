#include "data/clients/ClientResults.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "data/engine/NativePostgres.h"
#include "search/ResultsLoad.h"
#include "search/frmResults.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Searches on a server: read on a connection of their own while the window answers,
// stopped on the server when the screen closes or searches again, and read from a
// standby when the data source names one.
class ServerSearchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closingOrSearchingAgainStopsTheStatementOnTheServer();
    void whatOnAStandbySendsTheSearchToThePrimary_data();
    void whatOnAStandbySendsTheSearchToThePrimary();
    void searchesReadTheStandbyExceptTheirOwnWritesNotYetReplayed();
    void aStandbyThatIsDownOrEndsTheReadLeavesItToThePrimary();

private:
    std::unique_ptr<search::frmResults> open();
    void useStandbyDataSource(int standbyPort);
    void slowDownCities(const QString& onlyWhen);
    int activeSearches(int port) const;
    void waitUntilStandbyReplayed();
    std::unique_ptr<TestDatabase> m_db;
    int m_primaryPort = 0;
    int m_standbyPort = 0;
};

namespace {

// The first value of a statement's first row on one server, through a connection of
// its own; invalid when it cannot be asked (the database not yet on a standby).
QVariant ask(int port, const QString& database, const QString& sql)
{
    const QString name = QStringLiteral("server-search-test");
    QVariant answer;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                answer = q.value(0);
            else
                qWarning("%s", qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return answer;
}

// A loopback port nothing listens on.
int closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace

void ServerSearchTest::initTestCase()
{
    if (!TestDatabase::onPostgreSql())
        QSKIP("searches on a server need QV_TEST_ENGINE=postgresql");
    prepareWidgetTests();
    m_primaryPort = qEnvironmentVariableIntValue("QV_TEST_PGPORT");
    m_standbyPort = qEnvironmentVariableIntValue("QV_TEST_PGSTANDBYPORT");
}

void ServerSearchTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    search::frmResults::state() = {};
    ui::MessageBox::clearShown();
}

void ServerSearchTest::cleanup()
{
    search::ResultsLoad::waitForWholeLoads(true);
    search::ResultsLoad::setFirstRowsWait(std::chrono::milliseconds(80));
    if (m_standbyPort > 0)
        ask(m_standbyPort, QStringLiteral("postgres"), QStringLiteral("select pg_wal_replay_resume()"));
    m_db.reset();
}

std::unique_ptr<search::frmResults> ServerSearchTest::open()
{
    auto screen = std::make_unique<search::frmResults>();
    screen->search(data::SearchFilter{});
    screen->show();
    return screen;
}

// The standby first, so that writes reaching the primary shows the choice is the
// program's and not the order's.
void ServerSearchTest::useStandbyDataSource(int standbyPort)
{
    writeFile(m_db->systemIniFile(),
              QStringLiteral("[Quorvendale]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1,127.0.0.1\n"
                             "Port=%1,%2\nDatabase=%3\nUsername=postgres\n")
                  .arg(standbyPort)
                  .arg(m_primaryPort)
                  .arg(m_db->serverDatabase()));
    TestDatabase::reloadOdbcConfiguration();
    data::configureConnection(data::ConnectionSettings{});
}

// Every read of the cities sleeps where the condition holds: the results statement
// then runs for as long as a test needs (the screen's own lists do not read cities).
void ServerSearchTest::slowDownCities(const QString& onlyWhen)
{
    m_db->execute(QStringLiteral("create function nap() returns boolean language plpgsql as "
                                 "$$ begin if %1 then perform pg_sleep(20); end if; return true; end $$")
                      .arg(onlyWhen));
    m_db->execute(QStringLiteral("alter table City rename to City_slow"));
    m_db->execute(QStringLiteral("create view City as select * from City_slow where nap()"));
}

int ServerSearchTest::activeSearches(int port) const
{
    return ask(port, QStringLiteral("postgres"),
               QStringLiteral("select count(*) from pg_stat_activity where datname = '%1' and state = 'active' "
                              "and application_name = 'Quorvendale'")
                   .arg(m_db->serverDatabase()))
        .toInt();
}

void ServerSearchTest::waitUntilStandbyReplayed()
{
    const QString position =
        ask(m_primaryPort, QStringLiteral("postgres"), QStringLiteral("select pg_current_wal_lsn()::text")).toString();
    QVERIFY(!position.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(ask(m_standbyPort, QStringLiteral("postgres"),
                                 QStringLiteral("select pg_last_wal_replay_lsn() >= '%1'::pg_lsn").arg(position))
                                 .toBool(),
                             20000);
}

void ServerSearchTest::closingOrSearchingAgainStopsTheStatementOnTheServer()
{
    m_db->addClient(QStringLiteral("Asha Rao"), QStringLiteral("Acme"));
    slowDownCities(QStringLiteral("true"));
    search::ResultsLoad::waitForWholeLoads(false);
    auto screen = open();
    // The screen is up and the window answers while the server still works on it.
    QVERIFY(screen->isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(activeSearches(m_primaryPort), 1, 10000);
    const QString first =
        ask(m_primaryPort, QStringLiteral("postgres"),
            QStringLiteral("select pid from pg_stat_activity where datname = '%1' and state = 'active' "
                           "and application_name = 'Quorvendale'")
                .arg(m_db->serverDatabase()))
            .toString();

    screen->search(data::SearchFilter{});
    QTRY_COMPARE_WITH_TIMEOUT(ask(m_primaryPort, QStringLiteral("postgres"),
                                  QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(first))
                                  .toInt(),
                              0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(activeSearches(m_primaryPort), 1, 10000);

    // Closing does not wait for the server; the statement ends there soon after.
    QElapsedTimer clock;
    clock.start();
    screen.reset();
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(activeSearches(m_primaryPort), 0, 5000);
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

void ServerSearchTest::whatOnAStandbySendsTheSearchToThePrimary_data()
{
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<bool>("connectionLost");
    QTest::addColumn<bool>("toPrimary");
    QTest::newRow("link broken") << QString() << true << true;
    QTest::newRow("conflict with recovery") << QStringLiteral("40001") << false << true;
    QTest::newRow("session ended by an administrator") << QStringLiteral("57P01") << false << true;
    QTest::newRow("server shutting down") << QStringLiteral("57P02") << false << true;
    QTest::newRow("connection failure") << QStringLiteral("08006") << false << true;
    QTest::newRow("statement timeout") << QStringLiteral("57014") << false << false;
    QTest::newRow("bad statement") << QStringLiteral("42601") << false << false;
}

void ServerSearchTest::whatOnAStandbySendsTheSearchToThePrimary()
{
    QFETCH(QString, sqlState);
    QFETCH(bool, connectionLost);
    QFETCH(bool, toPrimary);
    QCOMPARE(data::isStandbyTrouble(sqlState, connectionLost), toPrimary);
}

void ServerSearchTest::searchesReadTheStandbyExceptTheirOwnWritesNotYetReplayed()
{
    if (m_standbyPort <= 0)
        QSKIP("no standby server (scripts/throwaway-standby.sh makes one; QV_TEST_PGSTANDBYPORT names it)");
    m_db->addClient(QStringLiteral("Asha Rao"), QStringLiteral("Acme"));
    waitUntilStandbyReplayed();
    useStandbyDataSource(m_standbyPort);
    {
        auto screen = open();
        QCOMPARE(screen->grid()->rows(), 2);
        QCOMPARE(data::lastSearchServer().port, QString::number(m_standbyPort));
        QVERIFY(data::lastSearchServer().standby);
    }

    // The standby stops replaying: this desk's write reaches the primary (the standby
    // would refuse it) and its next search reads it back from there.
    ask(m_standbyPort, QStringLiteral("postgres"), QStringLiteral("select pg_wal_replay_pause()"));
    m_db->addClient(QStringLiteral("Ben Okafor"), QStringLiteral("Zenith"));
    QCOMPARE(ask(m_primaryPort, m_db->serverDatabase(),
                 QStringLiteral("select count(*) from ClientDetails where ClientName = 'Ben Okafor'"))
                 .toInt(),
             1);
    {
        auto screen = open();
        QCOMPARE(screen->grid()->rows(), 3);
        QCOMPARE(data::lastSearchServer().port, QString::number(m_primaryPort));
        QVERIFY(!data::lastSearchServer().standby);
    }

    // Once the standby has caught up, searches are its own again.
    ask(m_standbyPort, QStringLiteral("postgres"), QStringLiteral("select pg_wal_replay_resume()"));
    waitUntilStandbyReplayed();
    {
        auto screen = open();
        QCOMPARE(screen->grid()->rows(), 3);
        QVERIFY(data::lastSearchServer().standby);
        QVERIFY(data::unreplayedWritePosition().isEmpty());
    }
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

void ServerSearchTest::aStandbyThatIsDownOrEndsTheReadLeavesItToThePrimary()
{
    if (m_standbyPort <= 0)
        QSKIP("no standby server (scripts/throwaway-standby.sh makes one; QV_TEST_PGSTANDBYPORT names it)");
    for (int i = 0; i < 3; ++i)
        m_db->addClient(QStringLiteral("Client %1").arg(i), QStringLiteral("Acme"));

    // Down: nothing answers where the standby should be.
    useStandbyDataSource(closedPort());
    {
        auto screen = open();
        QCOMPARE(screen->grid()->rows(), 4);
        QVERIFY(!data::lastSearchServer().standby);
    }

    // Ended halfway: the standby's session is ended while it reads (as a standby
    // ends a read that its replay conflicts with, or one going down).
    useStandbyDataSource(m_standbyPort);
    m_db->count(QStringLiteral("select count(*) from City")); // the tables checked before cities change
    slowDownCities(QStringLiteral("pg_is_in_recovery()"));
    waitUntilStandbyReplayed();
    search::ResultsLoad::waitForWholeLoads(false);
    auto screen = open();
    QTRY_COMPARE_WITH_TIMEOUT(activeSearches(m_standbyPort), 1, 10000);
    ask(m_standbyPort, QStringLiteral("postgres"),
        QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1' and "
                       "state = 'active' and application_name = 'Quorvendale'")
            .arg(m_db->serverDatabase()));
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000);
    QCOMPARE(screen->grid()->rows(), 4);
    QCOMPARE(screen->lblSearchresults()->text(), QStringLiteral("3 Results Found"));
    QCOMPARE(data::lastSearchServer().port, QString::number(m_primaryPort));
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

QTEST_MAIN(ServerSearchTest)
#include "test_server_search.moc"
