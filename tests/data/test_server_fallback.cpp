#include "DatabaseBuilder.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/offline/OfflineMode.h"
#include "support/FakeServer.h"
#include "support/ServerDataSource.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <thread>

// A desk on a server that cannot be reached goes on with the person's local copy:
// which failures send it there, that every thread follows, that the window hears of
// it once, and that the work meant for the server never lands on the copy.

Q_DECLARE_METATYPE(data::DbFailure)

namespace {

const QString kMarker = QStringLiteral("Kept on this desk");

// A copy as the desk keeps one: the program's tables in a file, with one client the
// server does not have, so a test can tell which database answered.
QString makeCopy(const QString& folder)
{
    const QString file = folder + QStringLiteral("/copy.sqlite");
    BuildOptions build;
    build.databaseFile = file;
    build.sourceDir = QStringLiteral(QV_SOURCE_DIR "/db");
    build.adminPassword = TestDatabase::adminPassword();
    build.withSeedRows = true;
    const QString failure = buildDatabase(build).failure;
    if (!failure.isEmpty())
        qFatal("cannot make the copy: %s", qPrintable(failure));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-copy"));
        db.setDatabaseName(file);
        QSqlQuery insert(db.open() ? db : QSqlDatabase());
        if (!insert.exec(QStringLiteral("insert into ClientDetails (ClientName) values ('%1')").arg(kMarker)))
            qFatal("cannot mark the copy");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-copy"));
    return file;
}

// Which database an open reaches: the copy answers with its marked client; a failed
// open says its kind.
QString openAndName()
{
    try {
        data::ConnectionScope connection;
        const qint64 marked =
            data::count(QStringLiteral("select count(*) from ClientDetails where ClientName = ?"), {kMarker});
        return marked == 1 ? QStringLiteral("copy") : QStringLiteral("server");
    } catch (const data::DbError& error) {
        return QStringLiteral("failed %1").arg(static_cast<int>(error.failure()));
    }
}

QString failedWith(data::DbFailure failure)
{
    return QStringLiteral("failed %1").arg(static_cast<int>(failure));
}

} // namespace

class ServerFallbackTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void unreachableServerSendsEveryThreadToTheCopyAndIsToldOnce_data();
    void unreachableServerSendsEveryThreadToTheCopyAndIsToldOnce();
    void otherFailuresAndMissingCopiesFailAsBefore_data();
    void otherFailuresAndMissingCopiesFailAsBefore();
    void workForTheServerNeverLandsOnTheCopy();
    void backOnlineTheServerIsTriedAgain();
    void serverIsProbedWithoutLoggingIn();
    void serverLostAfterLoginSendsTheNextOpenToTheCopy();

private:
    QList<bool> m_told;
};

void ServerFallbackTest::init()
{
    m_told.clear();
    data::offline::setOfflineHandler([this](bool offline) { m_told << offline; });
}

void ServerFallbackTest::cleanup()
{
    data::offline::setOfflineHandler({});
    data::offline::leaveOfflineMode();
    data::offline::setLocalCopyForFallback(QString());
    data::discardConnection();
}

void ServerFallbackTest::unreachableServerSendsEveryThreadToTheCopyAndIsToldOnce_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("connection refused") << false;
    QTest::newRow("server silent past the connect timeout") << true;
}

void ServerFallbackTest::unreachableServerSendsEveryThreadToTheCopyAndIsToldOnce()
{
    QFETCH(bool, silent);
    TestDatabase db;
    FakeServer silentServer(FakeServer::Behaviour::Silent);
    useServerDataSource(db, silent ? silentServer.port() : closedPort());
    const QString copy = makeCopy(db.folder());

    // Before the person logged in, the desk has no copy to go to.
    QCOMPARE(openAndName(), failedWith(data::DbFailure::ServerUnreachable));
    QVERIFY(!data::offline::isWorkingOffline());
    QVERIFY(m_told.isEmpty());

    data::offline::setLocalCopyForFallback(copy);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QCOMPARE(openAndName(), QStringLiteral("copy"));
    QVERIFY(data::offline::isWorkingOffline());
    const QDateTime since = data::offline::offlineSince();
    QVERIFY(since >= before.addSecs(-1) && since <= QDateTime::currentDateTimeUtc());
    QCOMPARE(since.timeSpec(), Qt::UTC);

    // The copy is the database from now on, for this thread and for long work's.
    QCOMPARE(openAndName(), QStringLiteral("copy"));
    QString onWorker;
    std::thread worker([&] {
        onWorker = openAndName();
        data::releaseThreadConnection();
    });
    worker.join();
    QCOMPARE(onWorker, QStringLiteral("copy"));
    QCOMPARE(data::currentDialect().engine(), data::Engine::SQLite);
    // Another thread that found the server gone at the same moment changes nothing.
    data::offline::enterOfflineMode(since.addSecs(60));
    QCOMPARE(m_told, QList<bool>{true});
    QCOMPARE(data::offline::offlineSince(), since);
    // Searches read the copy too, not the server through a connection of their own.
    QVERIFY(!data::serverReadConnectionString(data::ServerRole::PreferStandby));
}

void ServerFallbackTest::otherFailuresAndMissingCopiesFailAsBefore_data()
{
    QTest::addColumn<bool>("refusesPassword");
    QTest::addColumn<bool>("copyExists");
    QTest::addColumn<data::DbFailure>("failure");
    QTest::newRow("wrong password, copy there") << true << true << data::DbFailure::AccessDenied;
    QTest::newRow("unreachable, copy never made") << false << false << data::DbFailure::ServerUnreachable;
}

void ServerFallbackTest::otherFailuresAndMissingCopiesFailAsBefore()
{
    QFETCH(bool, refusesPassword);
    QFETCH(bool, copyExists);
    QFETCH(data::DbFailure, failure);
    TestDatabase db;
    FakeServer asking(FakeServer::Behaviour::AsksForPassword, QStringLiteral("right"));
    useServerDataSource(db, refusesPassword ? asking.port() : closedPort());
    const QString copy = copyExists ? makeCopy(db.folder()) : db.folder() + QStringLiteral("/never-made.sqlite");
    data::offline::setLocalCopyForFallback(copy);

    QCOMPARE(openAndName(), failedWith(failure));
    QVERIFY(!data::offline::isWorkingOffline());
    QVERIFY(m_told.isEmpty());
    QVERIFY(!QFileInfo(copy).exists() || copyExists);
}

void ServerFallbackTest::workForTheServerNeverLandsOnTheCopy()
{
    TestDatabase db;
    useServerDataSource(db, closedPort());
    data::offline::setLocalCopyForFallback(makeCopy(db.folder()));
    QCOMPARE(openAndName(), QStringLiteral("copy"));

    {
        // Neither while offline already, nor as the open that would go offline.
        const data::offline::ServerOnlyScope serverOnly;
        QCOMPARE(openAndName(), failedWith(data::DbFailure::ServerUnreachable));
        data::offline::leaveOfflineMode();
        QCOMPARE(openAndName(), failedWith(data::DbFailure::ServerUnreachable));
        QVERIFY(!data::offline::isWorkingOffline());
    }
    QCOMPARE(openAndName(), QStringLiteral("copy"));
    QCOMPARE(m_told, (QList<bool>{true, false, true}));
}

void ServerFallbackTest::backOnlineTheServerIsTriedAgain()
{
    TestDatabase db;
    FakeServer asking(FakeServer::Behaviour::AsksForPassword, QStringLiteral("right"));
    useServerDataSource(db, closedPort());
    data::offline::setLocalCopyForFallback(makeCopy(db.folder()));
    QCOMPARE(openAndName(), QStringLiteral("copy"));

    // The server answers again (here one that refuses the desk, to tell it apart).
    useServerDataSource(db, asking.port());
    QCOMPARE(openAndName(), QStringLiteral("copy"));
    data::offline::leaveOfflineMode();
    QVERIFY(!data::offline::offlineSince().isValid());
    QCOMPARE(openAndName(), failedWith(data::DbFailure::AccessDenied));
    QCOMPARE(m_told, (QList<bool>{true, false}));
    // Leaving twice tells nothing more.
    data::offline::leaveOfflineMode();
    QCOMPARE(m_told.size(), 2);
}

void ServerFallbackTest::serverIsProbedWithoutLoggingIn()
{
    TestDatabase db;
    FakeServer asking(FakeServer::Behaviour::AsksForPassword, QStringLiteral("right"));
    FakeServer silent(FakeServer::Behaviour::Silent);
    useServerDataSource(db, closedPort());
    QVERIFY(!data::offline::serverAcceptsConnections(1));
    useServerDataSource(db, silent.port());
    QVERIFY(!data::offline::serverAcceptsConnections(1));
    // A server that asks for a password is up, whatever it would say of the password.
    useServerDataSource(db, asking.port());
    QVERIFY(data::offline::serverAcceptsConnections(1));
    QVERIFY(asking.passwordsReceived().isEmpty());
}

void ServerFallbackTest::serverLostAfterLoginSendsTheNextOpenToTheCopy()
{
    if (!TestDatabase::onPostgreSql())
        QSKIP("needs the suite's PostgreSQL server");
    TestDatabase db;
    data::configureConnection(data::ConnectionSettings{});
    const QString copy = makeCopy(db.folder());
    data::offline::setLocalCopyForFallback(copy);
    QCOMPARE(openAndName(), QStringLiteral("server"));
    QVERIFY(data::offline::serverAcceptsConnections(2));
    QVERIFY(!data::offline::isWorkingOffline());

    // The server goes away while the kept link sits idle: the data source now names a
    // port nothing answers on, as a server stopped for good would look.
    QFile ini(db.systemIniFile());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QString keys = QString::fromUtf8(ini.readAll());
    ini.close();
    const QString port = QString::fromLocal8Bit(qgetenv("QV_TEST_PGPORT"));
    QVERIFY(keys.contains(QStringLiteral("Port=") + port));
    keys.replace(QStringLiteral("Port=") + port, QStringLiteral("Port=%1").arg(closedPort()));
    writeTestFile(db.systemIniFile(), keys, QIODevice::WriteOnly | QIODevice::Truncate);
    TestDatabase::reloadOdbcConfiguration();

    QCOMPARE(openAndName(), QStringLiteral("copy"));
    QCOMPARE(m_told, QList<bool>{true});
}

QTEST_GUILESS_MAIN(ServerFallbackTest)
#include "test_server_fallback.moc"
