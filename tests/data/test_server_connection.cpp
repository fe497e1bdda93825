/*
 * A Qt Test suite for the connection layer, run against a fake server or the suite's own
 * PostgreSQL server. Each case follows the same order: useServerDataSource writes the ODBC entry,
 * configure sets the driver and time limits, and then a ConnectionScope opens and runs statements.
 * Failures are checked as DbFailure values, as elapsed times, and as the message boxes that
 * ui::runReportingFailures records. ServerAdmin holds a separate QPSQL link that ends sessions and
 * changes server settings. TlsServer uses that link to turn TLS on for the length of one case.
 */
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/NativePostgres.h"
#include "data/engine/Sql.h"
#include "support/FakeServer.h"
#include "support/TestDatabase.h"
#include "ui/Failures.h"
#include "ui/LongWork.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <unistd.h>

// The connection to a database server: limits, passwords, keeping the link and
// getting it back. The first cases need no server (a stand-in plays the faults);
// the others run when the suite runs on PostgreSQL.

Q_DECLARE_METATYPE(data::DbFailure)

namespace {

// Opens the file in Append mode, creating it if absent. The whole run stops through qFatal if the
// file cannot be opened, because later steps would read a broken configuration.
void appendToFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::Append))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text.toUtf8());
}

// Truncates before writing, so the file holds only the new text. The data-source file and the
// pgpass file are both rewritten whole this way.
void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text.toUtf8());
}

// Points the data source "Quorvendale" at a PostgreSQL server through the PostgreSQL
// ODBC driver, the way a desk's data source names it; no password among its keys.
void useServerDataSource(const TestDatabase& db, const QString& host, const QString& port, const QString& database,
                         const QString& user, const QString& moreKeys = {})
{
    // The driver section goes into odbcinst.ini in the same directory as the system data-source
    // file, so the name "PostgreSQL Unicode" used in the entry below can be resolved.
    appendToFile(QFileInfo(db.systemIniFile()).absolutePath() + QStringLiteral("/odbcinst.ini"),
                 QStringLiteral("\n[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"));
    // moreKeys is placed verbatim after Username, so it must be complete "Key=value" lines ending
    // in newlines, as the TLS case passes them.
    writeFile(db.systemIniFile(),
              QStringLiteral("[Quorvendale]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n"
                             "Username=%4\n%5")
                  .arg(host, port, database, user, moreKeys));
    // Runs after both files are written, so the reload sees the finished entry.
    TestDatabase::reloadOdbcConfiguration();
}

// Both time limits are in seconds. For example, configure(forceOdbc, 1) gives a one-second connect
// limit and keeps the 30-second statement limit.
void configure(bool forceOdbc, int connectTimeout = 5, int statementTimeout = 30)
{
    data::ConnectionSettings settings;
    settings.forceOdbc = forceOdbc;
    settings.connectTimeoutSeconds = connectTimeout;
    settings.statementTimeoutSeconds = statementTimeout;
    data::configureConnection(settings);
}

// The scope is built and destroyed at once. A DbError thrown while opening yields its failure. If
// opening succeeds, the function returns Other, a value that no expected row uses, so it stands
// for "it connected".
data::DbFailure failureOfOpening()
{
    try {
        data::ConnectionScope connection;
    } catch (const data::DbError& error) {
        return error.failure();
    }
    return data::DbFailure::Other;
}

// Only the exact value "postgresql" counts. Any other value makes the server-dependent cases skip.
bool onPostgres()
{
    return qgetenv("QV_TEST_ENGINE") == "postgresql";
}

// A second connection of the test's own, as an administrator ending sessions would use.
class ServerAdmin {
public:
    // Connects to the maintenance database "postgres" under the fixed name "test-admin", taking
    // host, port and user from the environment. An unreachable server ends the run, since every
    // case using this class needs it.
    ServerAdmin()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("test-admin"));
        m_db.setHostName(QString::fromLocal8Bit(qgetenv("QV_TEST_PGHOST")));
        m_db.setPort(qEnvironmentVariableIntValue("QV_TEST_PGPORT"));
        m_db.setUserName(QString::fromLocal8Bit(qgetenv("QV_TEST_PGUSER")));
        m_db.setDatabaseName(QStringLiteral("postgres"));
        if (!m_db.open())
            qFatal("cannot reach the test server");
    }
    // m_db is reset before removeDatabase so no handle to "test-admin" is still alive when Qt
    // removes the connection. Qt warns if a connection is removed while still in use.
    ~ServerAdmin()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("test-admin"));
    }
    ServerAdmin(const ServerAdmin&) = delete;
    ServerAdmin& operator=(const ServerAdmin&) = delete;

    // Ends a session as a server restart would, and waits until it is gone.
    void terminate(qint64 pid)
    {
        // pg_terminate_backend only asks the server to end the backend. The loop then polls up to
        // 100 times at 20 ms, about two seconds in all, and returns even if the session is still
        // listed.
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("select pg_terminate_backend(?)"));
        q.addBindValue(pid);
        QVERIFY(q.exec());
        for (int i = 0; i < 100 && isAlive(pid); ++i)
            QThread::msleep(20);
    }

    // Returns the first column of the first row as text. It returns an empty string if the
    // statement fails or yields no row.
    QString value(const QString& sql)
    {
        QSqlQuery q(m_db);
        return q.exec(sql) && q.next() ? q.value(0).toString() : QString();
    }

    // Reports only whether the statement ran; any result rows are discarded.
    bool run(const QString& sql)
    {
        QSqlQuery q(m_db);
        return q.exec(sql);
    }

private:
    // A failed query counts as "not alive", which ends the wait in terminate early.
    bool isAlive(qint64 pid)
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"));
        q.addBindValue(pid);
        return q.exec() && q.next() && q.value(0).toInt() > 0;
    }
    QSqlDatabase m_db;
};

// The suite's server with TLS on under a self-signed certificate made out to a name
// that is not the address the desks use, and a second authority that signed nothing
// of the server's; the server is put back as it was on the way out.
class TlsServer {
public:
    // The steps run in order: open up the directory, make both certificates, hand the key to the
    // server's owner, then change the settings. Any failing step returns with m_configured false,
    // so the destructor restores nothing and waitUntilReady returns false.
    explicit TlsServer(ServerAdmin& admin) : m_admin(admin)
    {
        // The server's own user reads the files.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther);
        // The server's certificate is self-signed and names a host other than 127.0.0.1. Trusting
        // server.crt therefore verifies the chain but not the host name. The "other" certificate
        // shares no key with the server's.
        if (!makeCertificate(QStringLiteral("server"), QStringLiteral("quorvendale-test-server")) ||
            !makeCertificate(QStringLiteral("other"), QStringLiteral("some-other-authority")))
            return;
        // The server takes a key only when it alone may read it.
        const QFileInfo dataDirectory(m_admin.value(QStringLiteral("show data_directory")));
        // Changing a file's owner needs root, so the chown is tried only when the effective user
        // is 0. Otherwise the key keeps the test's own user.
        if (::geteuid() == 0 && ::chown(QFile::encodeName(file(QStringLiteral("server.key"))).constData(),
                                        dataDirectory.ownerId(), dataDirectory.groupId()) != 0)
            return;
        // Each statement runs only if the previous one succeeded. m_configured is true only when
        // all four ran. pg_reload_conf makes the server read the new settings.
        m_configured = m_admin.run(QStringLiteral("alter system set ssl_cert_file = '%1'").arg(file("server.crt"))) &&
                       m_admin.run(QStringLiteral("alter system set ssl_key_file = '%1'").arg(file("server.key"))) &&
                       m_admin.run(QStringLiteral("alter system set ssl = on")) &&
                       m_admin.run(QStringLiteral("select pg_reload_conf()"));
    }
    // Resets all three settings and reloads, so later cases meet the server without TLS, as
    // before.
    ~TlsServer()
    {
        if (!m_configured)
            return;
        for (const char* setting : {"ssl", "ssl_cert_file", "ssl_key_file"})
            m_admin.run(QStringLiteral("alter system reset %1").arg(QLatin1String(setting)));
        m_admin.run(QStringLiteral("select pg_reload_conf()"));
    }
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    // Paths point into the temporary directory, which QTemporaryDir removes when the TlsServer is
    // destroyed. The const char* overload lets callers pass literals such as "server.crt".
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString file(const char* name) const { return file(QString::fromLatin1(name)); }

    // True once the server answers on TLS (it takes the new settings a moment after
    // being told).
    bool waitUntilReady() const
    {
        // Tries up to 50 times at 100 ms, about five seconds plus connect time. The loop does not
        // run at all when setup failed.
        for (int tries = 0; m_configured && tries < 50; ++tries) {
            if (answersOnTls())
                return true;
            QThread::msleep(100);
        }
        return false;
    }

private:
    // Makes a self-signed P-256 certificate valid for two days. The key is left unencrypted
    // (-nodes) so the server can load it without a passphrase.
    bool makeCertificate(const QString& name, const QString& commonName)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-nodes"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName, QStringLiteral("-keyout"),
                       file(name + QStringLiteral(".key")), QStringLiteral("-out"),
                       file(name + QStringLiteral(".crt"))});
        // This is false if openssl could not start, ran longer than 30 seconds, crashed, or exited
        // with a nonzero code.
        return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    }

    // sslmode=require insists on encryption but checks no certificate, so the self-signed one is
    // enough to prove the server now speaks TLS.
    bool answersOnTls() const
    {
        bool answered = false;
        {
            // This block scope destroys db before removeDatabase, so "test-tls" is no longer in
            // use when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("test-tls"));
            db.setHostName(QString::fromLocal8Bit(qgetenv("QV_TEST_PGHOST")));
            db.setPort(qEnvironmentVariableIntValue("QV_TEST_PGPORT"));
            db.setUserName(QString::fromLocal8Bit(qgetenv("QV_TEST_PGUSER")));
            db.setDatabaseName(QStringLiteral("postgres"));
            db.setConnectOptions(QStringLiteral("sslmode=require"));
            answered = db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test-tls"));
        return answered;
    }

    // A borrowed reference, so the ServerAdmin must outlive this object, as it does in the TLS
    // case.
    ServerAdmin& m_admin;
    QTemporaryDir m_dir;
    bool m_configured = false;
};

// Returns the server process id of the session the scope used. Equal ids from two calls show the
// same server session was reused.
qint64 sessionId()
{
    data::ConnectionScope connection;
    return data::count(QStringLiteral("select pg_backend_pid()"));
}

// Each case given these rows runs twice, once through the native path and once with ODBC forced.
void addDriverRows()
{
    QTest::addColumn<bool>("forceOdbc");
    QTest::newRow("native") << false;
    QTest::newRow("ODBC") << true;
}

} // namespace

class ServerConnectionTest : public QObject {
    Q_OBJECT
private slots:
    // Recording is switched on once, so each case can read the boxes it caused through
    // MessageBox::shown().
    void initTestCase() { ui::MessageBox::setRecording(true); }
    void init() { ui::MessageBox::clearShown(); }
    // The password test installs a prompt that captures its own locals by reference. Clearing it
    // here stops a later case from calling into a finished case's stack.
    void cleanup() { data::setServerPasswordPrompt({}); }

    void silentServerIsGivenUpOnAfterTheConnectTimeout_data() { addDriverRows(); }
    void silentServerIsGivenUpOnAfterTheConnectTimeout();
    void passwordComesFromThePasswordFileOrIsAskedOnce_data();
    void passwordComesFromThePasswordFileOrIsAskedOnce();

    void linkIsKeptBetweenHandlersButNotAfterAFailure_data() { addDriverRows(); }
    void linkIsKeptBetweenHandlersButNotAfterAFailure();
    void linkDroppedWhileIdleIsMadeAfreshUnnoticed_data() { addDriverRows(); }
    void linkDroppedWhileIdleIsMadeAfreshUnnoticed();
    void linkLostDuringAHandlerIsExplainedAndTheNextActionReconnects_data() { addDriverRows(); }
    void linkLostDuringAHandlerIsExplainedAndTheNextActionReconnects();
    void refusedCertificateIsExplainedAsSuch_data();
    void refusedCertificateIsExplainedAsSuch();
    void statementRunningTooLongIsStopped_data() { addDriverRows(); }
    void statementRunningTooLongIsStopped();
    void serverThatStopsAnsweringIsCutOff();
    void saveOnAServerThatStoppedAnsweringCanBeCancelled();
    void placeholdersAreNumberedOutsideQuotes_data();
    void placeholdersAreNumberedOutsideQuotes();
    void nativeReaderGivesTheGenericReadersTexts();
};

// The silent fake server gives no reply, so only the one-second connect limit ends the attempt.
// The 4000 ms bound leaves room above that limit, and the elapsed time is printed on failure.
void ServerConnectionTest::silentServerIsGivenUpOnAfterTheConnectTimeout()
{
    QFETCH(bool, forceOdbc);
    TestDatabase db;
    FakeServer silent(FakeServer::Behaviour::Silent);
    useServerDataSource(db, QStringLiteral("127.0.0.1"), QString::number(silent.port()), QStringLiteral("sales"),
                        QStringLiteral("sales"));
    configure(forceOdbc, 1);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(failureOfOpening(), data::DbFailure::ServerUnreachable);
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!data::isConnectionOpen());
}

// Each row runs two actions. In "asked once", the first action asks and gets "secret"; the server
// accepts it and then ends the session, giving ServerUnreachable; the second action reuses the
// kept "secret" without asking. In "wrong answer", the rejected answer leads to a second question.
// In "gives up", "-" sends nothing and ends in AccessDenied.
void ServerConnectionTest::passwordComesFromThePasswordFileOrIsAskedOnce_data()
{
    QTest::addColumn<bool>("passwordFile");
    QTest::addColumn<QStringList>("answers"); // the user's answers when asked, in turn; "-" gives up
    QTest::addColumn<QStringList>("expectedAtServer");
    QTest::addColumn<int>("expectedQuestions");
    QTest::addColumn<data::DbFailure>("expectedFailure");
    using F = data::DbFailure;
    // Two actions in a row; the server stand-in accepts "secret" (then ends the session
    // as a server starting up would).
    QTest::newRow("password file, nobody asked")
        << true << QStringList{"typed"} << QStringList{"secret", "secret"} << 0 << F::ServerUnreachable;
    QTest::newRow("asked once, kept for the run")
        << false << QStringList{"secret", "other"} << QStringList{"secret", "secret"} << 1 << F::ServerUnreachable;
    QTest::newRow("wrong answer asked again")
        << false << QStringList{"wrong", "secret"} << QStringList{"wrong", "secret"} << 2 << F::ServerUnreachable;
    QTest::newRow("user gives up") << false << QStringList{"-", "-"} << QStringList{} << 2 << F::AccessDenied;
}

void ServerConnectionTest::passwordComesFromThePasswordFileOrIsAskedOnce()
{
    QFETCH(bool, passwordFile);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, expectedAtServer);
    QFETCH(int, expectedQuestions);
    QFETCH(data::DbFailure, expectedFailure);
    TestDatabase db;
    FakeServer server(FakeServer::Behaviour::AsksForPassword, QStringLiteral("secret"));
    useServerDataSource(db, QStringLiteral("127.0.0.1"), QString::number(server.port()), QStringLiteral("sales"),
                        QStringLiteral("sales"));
    QTemporaryDir home;
    const QString file = home.filePath(QStringLiteral("pgpass"));
    if (passwordFile) {
        // The pgpass line has the form host:port:database:user:password, and "*" matches any
        // database.
        writeFile(file, QStringLiteral("127.0.0.1:%1:*:sales:secret\n").arg(server.port()));
        // libpq ignores a password file that others may read.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // This is set in every row. Rows without a file point it at a path that does not exist, so no
    // password file outside the test is used.
    qputenv("PGPASSFILE", QFile::encodeName(file));
    int questions = 0;
    data::setServerPasswordPrompt([&](const QString& user, const QString& where) -> std::optional<QString> {
        // QCOMPARE and QVERIFY return void on failure, so they sit in a lambda invoked at once. A
        // mismatch is then recorded while the prompt still returns an answer.
        [&] {
            QCOMPARE(user, QStringLiteral("sales"));
            QVERIFY2(where.contains(QString::number(server.port())), qPrintable(where));
        }();
        // QStringList::value gives an empty string past the end, so an unplanned extra question
        // gets "" instead of reading out of range.
        const QString answer = answers.value(questions++);
        return answer == QLatin1String("-") ? std::nullopt : std::optional<QString>(answer);
    });
    // Forgets any password kept from an earlier row so the question is really put, and does so
    // again at the end.
    data::forgetServerPassword();
    configure(false);
    data::DbFailure last = data::DbFailure::Other;
    for (int action = 0; action < 2; ++action)
        last = failureOfOpening();
    QCOMPARE(last, expectedFailure);
    QCOMPARE(server.passwordsReceived(), expectedAtServer);
    QCOMPARE(questions, expectedQuestions);
    qunsetenv("PGPASSFILE");
    data::forgetServerPassword();
}

// isConnectionOpen is false once a scope ends, yet the next scope sees the same server pid, so the
// session outlives the scope. After a failed statement the next scope gets a new pid.
void ServerConnectionTest::linkIsKeptBetweenHandlersButNotAfterAFailure()
{
    if (!onPostgres())
        QSKIP("needs the suite's PostgreSQL server");
    QFETCH(bool, forceOdbc);
    TestDatabase db;
    useServerDataSource(db, qEnvironmentVariable("QV_TEST_PGHOST"), qEnvironmentVariable("QV_TEST_PGPORT"),
                        db.serverDatabase(), qEnvironmentVariable("QV_TEST_PGUSER"));
    configure(forceOdbc);
    const qint64 first = sessionId();
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(sessionId(), first);
    // The lambda is invoked at once, and the DbError must travel out through the scope's
    // destructor.
    QVERIFY_THROWS_EXCEPTION(data::DbError, [] {
        data::ConnectionScope connection;
        data::execute(QStringLiteral("select * from no_such_table"));
    }());
    QVERIFY(!data::isConnectionOpen());
    QVERIFY(sessionId() != first);
}

void ServerConnectionTest::linkDroppedWhileIdleIsMadeAfreshUnnoticed()
{
    if (!onPostgres())
        QSKIP("needs the suite's PostgreSQL server");
    QFETCH(bool, forceOdbc);
    TestDatabase db;
    useServerDataSource(db, qEnvironmentVariable("QV_TEST_PGHOST"), qEnvironmentVariable("QV_TEST_PGPORT"),
                        db.serverDatabase(), qEnvironmentVariable("QV_TEST_PGUSER"));
    configure(forceOdbc);
    ServerAdmin admin;
    const qint64 first = sessionId();
    admin.terminate(first);
    // QVERIFY inside the lambda only returns from it. The outer checks require that the action
    // succeeded and that no box was shown.
    const bool worked = ui::runReportingFailures(nullptr, [&] { QVERIFY(sessionId() != first); });
    QVERIFY(worked);
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

void ServerConnectionTest::linkLostDuringAHandlerIsExplainedAndTheNextActionReconnects()
{
    if (!onPostgres())
        QSKIP("needs the suite's PostgreSQL server");
    QFETCH(bool, forceOdbc);
    TestDatabase db;
    useServerDataSource(db, qEnvironmentVariable("QV_TEST_PGHOST"), qEnvironmentVariable("QV_TEST_PGPORT"),
                        db.serverDatabase(), qEnvironmentVariable("QV_TEST_PGUSER"));
    configure(forceOdbc);
    ServerAdmin admin;
    const bool worked = ui::runReportingFailures(nullptr, [&] {
        data::ConnectionScope connection;
        // The pid is read through the scope's own link, and the admin ends that session while the
        // scope is still open. The next statement therefore meets a dead session.
        admin.terminate(data::count(QStringLiteral("select pg_backend_pid()")));
        data::count(QStringLiteral("select count(*) from pg_class"));
    });
    QVERIFY(!worked);
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    const ui::MessageBox::Shown shown = ui::MessageBox::shown().constFirst();
    QCOMPARE(shown.text, data::failureMessage(data::DbFailure::ConnectionLost));
    // Besides the general text, the box must carry the driver's own error words as its detail.
    QVERIFY2(!shown.detail.isEmpty(), "the driver's own words go with it");
    QVERIFY(!data::isConnectionOpen());
    // The next action connects afresh without a word.
    ui::MessageBox::clearShown();
    QVERIFY(ui::runReportingFailures(nullptr, [] { QVERIFY(sessionId() > 0); }));
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

// "missing.crt" is never created, so no root certificate exists. verify-full also compares the
// host name with the certificate's name, so even the right authority is refused. verify-ca checks
// only the chain and connects.
void ServerConnectionTest::refusedCertificateIsExplainedAsSuch_data()
{
    QTest::addColumn<bool>("forceOdbc");
    QTest::addColumn<QString>("sslMode");
    QTest::addColumn<QString>("authority"); // the certificate file the desk trusts
    QTest::addColumn<bool>("refused");
    // The server's certificate names another host than 127.0.0.1.
    QTest::newRow("no authority's certificate") << false << "verify-full"
                                                << "missing.crt" << true;
    QTest::newRow("another authority") << false << "verify-full"
                                       << "other.crt" << true;
    QTest::newRow("name not in the certificate") << false << "verify-full"
                                                 << "server.crt" << true;
    QTest::newRow("right authority, name unchecked") << false << "verify-ca"
                                                     << "server.crt" << false;
    // Through the ODBC driver, the case that needs no authority's file of the test's:
    // the driver looks in ~/.postgresql, where the test puts none.
    QTest::newRow("ODBC, no authority's certificate") << true << "verify-full"
                                                      << "missing.crt" << true;
}

void ServerConnectionTest::refusedCertificateIsExplainedAsSuch()
{
    if (!onPostgres())
        QSKIP("needs the suite's PostgreSQL server");
    QFETCH(bool, forceOdbc);
    QFETCH(QString, sslMode);
    QFETCH(QString, authority);
    QFETCH(bool, refused);
    ServerAdmin admin;
    // Declared after admin so it is destroyed first, resetting the settings while the admin link
    // is still open.
    const TlsServer tls(admin);
    if (!tls.waitUntilReady())
        QSKIP("no certificate could be made, or the server does not take it here");
    TestDatabase db;
    useServerDataSource(db, qEnvironmentVariable("QV_TEST_PGHOST"), qEnvironmentVariable("QV_TEST_PGPORT"),
                        db.serverDatabase(), qEnvironmentVariable("QV_TEST_PGUSER"),
                        QStringLiteral("SSLmode=%1\npqopt={sslrootcert=%2}\n").arg(sslMode, tls.file(authority)));
    configure(forceOdbc);
    const bool worked = ui::runReportingFailures(nullptr, [] { QVERIFY(sessionId() > 0); });
    // On a mismatch, the first box's detail is printed to show the driver's reason.
    QVERIFY2(worked == !refused,
             qPrintable(ui::MessageBox::shown().isEmpty() ? QString() : ui::MessageBox::shown().constFirst().detail));
    if (!refused)
        return;
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    const ui::MessageBox::Shown shown = ui::MessageBox::shown().constFirst();
    QCOMPARE(shown.text, data::failureMessage(data::DbFailure::CertificateRefused));
    QVERIFY2(shown.text.contains(QLatin1String("certificate could not be verified")), qPrintable(shown.text));
    QVERIFY2(!shown.detail.isEmpty(), "the driver's own words go with it");
}

void ServerConnectionTest::statementRunningTooLongIsStopped()
{
    if (!onPostgres())
        QSKIP("needs the suite's PostgreSQL server");
    QFETCH(bool, forceOdbc);
    TestDatabase db;
    useServerDataSource(db, qEnvironmentVariable("QV_TEST_PGHOST"), qEnvironmentVariable("QV_TEST_PGPORT"),
                        db.serverDatabase(), qEnvironmentVariable("QV_TEST_PGUSER"));
    // A one-second statement limit against a six-second sleep. Finishing under 5000 ms shows the
    // server stopped the statement long before the sleep would end.
    configure(forceOdbc, 5, 1);
    QElapsedTimer clock;
    clock.start();
    try {
        data::ConnectionScope connection;
        data::query(QStringLiteral("select pg_sleep(6)"));
        QFAIL("the statement should have been stopped");
    } catch (const data::DbError& error) {
        QCOMPARE(error.failure(), data::DbFailure::Timeout);
    }
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // Quick statements go on working.
    QVERIFY(sessionId() > 0);
}

// A server process that hangs (stopped here) answers nothing, not even its own
// statement timeout; the program must still get its window back.
void ServerConnectionTest::serverThatStopsAnsweringIsCutOff()
{
    if (!onPostgres())
        QSKIP("needs the suite's PostgreSQL server");
    TestDatabase db;
    useServerDataSource(db, qEnvironmentVariable("QV_TEST_PGHOST"), qEnvironmentVariable("QV_TEST_PGPORT"),
                        db.serverDatabase(), qEnvironmentVariable("QV_TEST_PGUSER"));
    // Statement limit of 2 seconds. The bound below, 1900 to 2600 ms, tests that limit.
    configure(false, 5, 2);
    ServerAdmin admin;
    QElapsedTimer clock;
    qint64 pid = 0;
    data::DbFailure failure = data::DbFailure::Other;
    try {
        data::ConnectionScope connection;
        pid = data::count(QStringLiteral("select pg_backend_pid()"));
        // Stopping the backend needs the server on this host and permission to signal its process.
        // If the signal cannot be sent, the case skips.
        if (::kill(static_cast<pid_t>(pid), SIGSTOP) != 0)
            QSKIP("the server's processes are out of this test's reach");
        // The clock starts only after the process is stopped, so it times the stalled statement
        // alone.
        clock.start();
        data::count(QStringLiteral("select count(*) from pg_class"));
    } catch (const data::DbError& error) {
        failure = error.failure();
    }
    // If no DbError came, failure is still Other and the comparison below fails.
    const qint64 waited = clock.elapsed();
    ::kill(static_cast<pid_t>(pid), SIGCONT);
    admin.terminate(pid);
    QCOMPARE(failure, data::DbFailure::ConnectionLost);
    // Given up on within the promised limit, not some seconds after it.
    QVERIFY2(waited >= 1900 && waited < 2600, qPrintable(QString::number(waited)));
    QVERIFY(sessionId() != pid);
}

// The same during a save: the window keeps going meanwhile, and Cancel gives up at
// once, with nothing saved.
void ServerConnectionTest::saveOnAServerThatStoppedAnsweringCanBeCancelled()
{
    if (!onPostgres())
        QSKIP("needs the suite's PostgreSQL server");
    TestDatabase db;
    const qint64 id = db.addClient(QStringLiteral("Ann"), QStringLiteral("Acme"));
    useServerDataSource(db, qEnvironmentVariable("QV_TEST_PGHOST"), qEnvironmentVariable("QV_TEST_PGPORT"),
                        db.serverDatabase(), qEnvironmentVariable("QV_TEST_PGUSER"));
    configure(false);
    ServerAdmin admin;
    QElapsedTimer clock;
    int ticks = 0;
    QTimer window;
    // Every 20 ms tick is counted. After one second, any visible top-level window's "cmdCancel"
    // button is clicked. More than 25 ticks shows the event loop kept running during the save.
    connect(&window, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && clock.elapsed() > 1000)
                if (auto* cancel = shown->findChild<QPushButton*>(QStringLiteral("cmdCancel")))
                    cancel->click();
    });
    // Both are written in the save body and read here after saveReportingFailures returns.
    std::atomic<qint64> pid = 0;
    std::atomic<bool> stopped = false;
    clock.start();
    window.start(20);
    const bool saved = ui::saveReportingFailures(nullptr, [&] {
        data::ConnectionScope connection;
        pid = data::count(QStringLiteral("select pg_backend_pid()"));
        // The skip is decided only after the cleanup below, so the process is resumed and ended
        // even when the signal failed.
        stopped = ::kill(static_cast<pid_t>(pid.load()), SIGSTOP) == 0;
        data::runTransaction([&] {
            data::execute(QStringLiteral("update ClientDetails set Company = 'Saved' where ClientID = ?"), {id});
        });
    });
    const qint64 waited = clock.elapsed();
    window.stop();
    ::kill(static_cast<pid_t>(pid.load()), SIGCONT);
    admin.terminate(pid);
    if (!stopped)
        QSKIP("the server's processes are out of this test's reach");
    QVERIFY(!saved);
    QVERIFY2(waited < 3000, qPrintable(QString::number(waited)));
    QVERIFY2(ticks > 25, qPrintable(QString::number(ticks)));
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("The save was cancelled; nothing was saved."));
    // The update ran in a transaction, and no row with 'Saved' shows it was never committed.
    QCOMPARE(db.count(QStringLiteral("select count(*) from ClientDetails where Company = 'Saved'")), qint64(0));
}

void ServerConnectionTest::placeholdersAreNumberedOutsideQuotes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "select 1"
                          << "select 1";
    QTest::newRow("in order") << "select a from t where b = ? and c like ?"
                              << "select a from t where b = $1 and c like $2";
    QTest::newRow("quoted text") << "select '?', \"a?\" from t where b = ?"
                                 << "select '?', \"a?\" from t where b = $1";
    QTest::newRow("doubled quote") << "select 'it''s ?' where x = ?"
                                   << "select 'it''s ?' where x = $1";
    // Numbering goes past nine. Eleven "?," become $1 to $11.
    QTest::newRow("ten and more") << QStringLiteral("?,").repeated(11) << "$1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,";
}

void ServerConnectionTest::placeholdersAreNumberedOutsideQuotes()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(data::numberedPlaceholders(sql), expected);
}

// The fast reader must give exactly the texts the generic one gives, leave the
// link usable after a failure or an interrupted walk, and stand aside on a file.
void ServerConnectionTest::nativeReaderGivesTheGenericReadersTexts()
{
    TestDatabase db;
    if (!onPostgres()) {
        // A database file is never read by the server's reader.
        data::ConnectionScope connection;
        // On a database file, the native reader declines by returning false before running the
        // statement.
        QVERIFY(!data::forEachNativePostgresRow(QStringLiteral("select 1"), {}, [](const data::Utf8Row&) {}));
        QSKIP("the rest needs the suite's PostgreSQL server");
    }
    useServerDataSource(db, qEnvironmentVariable("QV_TEST_PGHOST"), qEnvironmentVariable("QV_TEST_PGPORT"),
                        db.serverDatabase(), qEnvironmentVariable("QV_TEST_PGUSER"));
    configure(false);
    // The rows test quotes, a literal '?', NULLs, non-ASCII text, a backslash and a tab. With
    // parameters 1 and "nothing like it", all three rows pass, and the NULL text passes through "t
    // is null".
    const QString sql = QStringLiteral(
        "select n, t, d, tm, '?' as mark from (values (1, 'O''Brien ? 100%', date '2008-02-29', time '16:45'), "
        "(2, null, null, null), (3, 'Åland ✓ \\ tab\tend', date '1999-12-31', time '00:00')) "
        "as v(n, t, d, tm) where n >= ? and (t is null or t <> ?) order by n");
    const QVariantList params = {1, QStringLiteral("nothing like it")};
    QList<QStringList> generic;
    QList<QStringList> native;
    data::ConnectionScope connection;
    data::forEachRow(sql, params, [&](const data::RowReader& row) {
        QStringList texts;
        for (int i = 0; i < 5; ++i) {
            const QVariant value = row.value(i);
            // Dates are written as ISO text and times as HH:mm:ss, so time '16:45' becomes
            // "16:45:00". This matches the text form the server sends to the native reader.
            texts << (row.isNull(i)                        ? QStringLiteral("<null>")
                      : value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate)
                      : value.typeId() == QMetaType::QTime ? value.toTime().toString(QStringLiteral("HH:mm:ss"))
                                                           : value.toString());
        }
        generic << texts;
    });
    QVERIFY(data::forEachNativePostgresRow(sql, params, [&](const data::Utf8Row& row) {
        QStringList texts;
        for (int i = 0; i < row.count; ++i)
            texts << (row.cells[i].data() ? QString::fromUtf8(row.cells[i]) : QStringLiteral("<null>"));
        native << texts;
    }));
    QCOMPARE(native.size(), 3);
    QCOMPARE(native, generic);
    QCOMPARE(native.at(0).at(1), QStringLiteral("O'Brien ? 100%"));

    QVERIFY_THROWS_EXCEPTION(data::DbError, data::forEachNativePostgresRow(QStringLiteral("select * from no_such"), {},
                                                                           [](const data::Utf8Row&) {}));
    // The callback throws at the first of 100000 rows, breaking off the walk midway.
    try {
        data::forEachNativePostgresRow(QStringLiteral("select g from generate_series(1, 100000) g"), {},
                                       [](const data::Utf8Row&) { throw std::runtime_error("enough"); });
    } catch (const std::runtime_error&) {
    }
    // The link must still work after the failed statement and the broken-off walk: 41 + 1 gives
    // 42.
    QCOMPARE(data::count(QStringLiteral("select ? + 1"), {41}), 42);
}

QTEST_MAIN(ServerConnectionTest)
#include "test_server_connection.moc"
