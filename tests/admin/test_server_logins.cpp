/*
 * Checks, on the suite's PostgreSQL server, that every person works through their own server login
 * and that the program keeps those logins matched to its account rows. A PasswordsChecked object,
 * made once in initTestCase and destroyed in cleanupTestCase, makes the server demand passwords
 * from members of the desk role. Each test declares LoginsToDrop, writes a data source, usually
 * logs in as the administrator through core::checkLogin, and changes accounts. It then probes the
 * result with tryLogin, plain QPSQL connections and superuser queries that bypass the program's
 * connection. cleanup resets the shared login, screens, current user, message record and
 * PGPASSFILE so no test inherits another's state.
 */
#include "DeskRole.h"
#include "admin/frmUserAccounts.h"
#include "app/MDIForm1.h"
#include "app/ScreenCatalog.h"
#include "app/frmUser.h"
#include "core/LoginCheck.h"
#include "data/accounts/AccountTable.h"
#include "data/accounts/CurrentUser.h"
#include "data/backup/Backup.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "support/RolesToDrop.h"
#include "support/TestDatabase.h"
#include "support/ToolRun.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

// On a team server each person logs in as their own server login, and the server
// itself keeps the accounts: desks cannot read the stored passwords or change the
// accounts, whatever client they use, and administrators keep the logins in step with
// the accounts from the User Accounts screen.

namespace {

// The desk role's name as a QString, for building SQL text and binding values.
const QString kDesk = QString::fromLatin1(kDefaultDeskRole);

// Treats an unset variable and an empty one alike, both falling back.
QString environment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString host()
{
    return environment("QV_TEST_PGHOST", QStringLiteral("127.0.0.1"));
}

QString port()
{
    return environment("QV_TEST_PGPORT", QStringLiteral("5432"));
}

// Appends the first 12 hex digits of a random UUID (Id128 has no braces or hyphens). Repeated runs
// therefore never reuse a role name, which matters because roles belong to the whole server.
QString uniqueName(const QString& prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Server logins a test made, dropped after its database (declare this before it).
class LoginsToDrop : public RolesToDrop {
public:
    // Registers the fresh name to be dropped later and returns it.
    QString add(const QString& prefix) { return dropLater(uniqueName(prefix)); }
};

// The throw-away cluster trusts every local login; for these tests the server checks
// the passwords of the desk role's members, as a team's server does.
class PasswordsChecked {
public:
    // Reads the server's hba file path and its current text, then rewrites the file with one
    // scram-sha-256 line for members of the desk role (the + prefix) placed first. The server uses
    // the first matching line, so this line wins over the cluster's trust lines for loopback
    // connections.
    PasswordsChecked()
    {
        const QString file = superuserValue(QStringLiteral("show hba_file"));
        m_original = superuserValue(QStringLiteral("select pg_read_file(current_setting('hba_file'))"));
        write(QStringLiteral("host all +%1 127.0.0.1/32 scram-sha-256\n").arg(kDesk) + m_original, file);
    }
    // Puts the file text back exactly as it was before.
    ~PasswordsChecked() { write(m_original, superuserValue(QStringLiteral("show hba_file"))); }
    PasswordsChecked(const PasswordsChecked&) = delete;
    PasswordsChecked& operator=(const PasswordsChecked&) = delete;

private:
    // Opens a short-lived ODBC connection to the postgres database and returns column 0 of the
    // first row, stopping the whole run with qFatal on any failure. The inner block ends the
    // QSqlDatabase and QSqlQuery handles before removeDatabase, which Qt expects.
    static QString superuserValue(const QString& sql)
    {
        const QString name = QStringLiteral("server-logins-superuser");
        QString value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(TestDatabase::serverConnectionString(QStringLiteral("postgres")));
            QSqlQuery q(db);
            if (!db.open() || !q.exec(sql) || !q.next())
                qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text() + db.lastError().text()));
            value = q.value(0).toString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    }
    // One row per line: the text copy escapes only backslashes and tabs, which a
    // configuration line does without (tabs become blanks, which separate alike).
    static void write(const QString& text, const QString& file)
    {
        QStringList rows;
        // Each line becomes a one-column row literal with quotes doubled; for example the line a'b
        // becomes ('a''b').
        for (QString line : text.split(u'\n')) {
            line.replace(u'\t', u' ').remove(u'\\');
            rows << QStringLiteral("(%1)").arg(QStringLiteral("'%1'").arg(line.replace(u'\'', QStringLiteral("''"))));
        }
        // COPY TO is executed by the server, so the file is written on the server's side at the
        // path it reported. Quotes in that path are doubled too.
        TestDatabase::runOnServer(
            QStringLiteral("copy (values %1) to '%2'").arg(rows.join(u','), QString(file).replace(u'\'', "''")));
        // The reload request travels over a fresh superuser connection.
        superuserValue(QStringLiteral("select pg_reload_conf()"));
        // The server reads the file again a moment after it is told to.
        QThread::msleep(300);
    }
    // The hba text as it was before the constructor ran; the destructor writes it back.
    QString m_original;
};

// The data source as a desk of a team names the server when each person logs in
// as themselves: no fixed user.
void usePersonDataSource(const TestDatabase& db)
{
    // Overwrites the system ini file, then reloads the ODBC configuration and resets the
    // connection settings. That way the next connection reads the new data source rather than a
    // cached one.
    QFile dataSource(db.systemIniFile());
    QVERIFY(dataSource.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dataSource.write(QStringLiteral("[Quorvendale]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n"
                                    "LoginAs=Person\nSSLmode=prefer\n")
                         .arg(host(), port(), db.serverDatabase())
                         .toUtf8());
    dataSource.close();
    TestDatabase::reloadOdbcConfiguration();
    data::configureConnection({});
}

// A data source that names one fixed server login, its password in a password file
// of the desk's own, as desks were set up before logins per person.
void useFixedDataSource(const TestDatabase& db, const QTemporaryDir& home, const QString& login,
                        const QString& password)
{
    // One password-file line, host:port:*:user:password, valid for any database on that server.
    // libpq ignores a password file others can read, so it is limited to the owner before
    // PGPASSFILE points at it; cleanup unsets the variable.
    QFile passwords(home.filePath(QStringLiteral("pgpass")));
    QVERIFY(passwords.open(QIODevice::WriteOnly | QIODevice::Truncate));
    passwords.write(QStringLiteral("%1:%2:*:%3:%4\n").arg(host(), port(), login, password).toUtf8());
    passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    passwords.close();
    qputenv("PGPASSFILE", QFile::encodeName(passwords.fileName()));
    QFile dataSource(db.systemIniFile());
    QVERIFY(dataSource.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dataSource.write(QStringLiteral("[Quorvendale]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n"
                                    "Username=%4\n")
                         .arg(host(), port(), db.serverDatabase(), login)
                         .toUtf8());
    dataSource.close();
    TestDatabase::reloadOdbcConfiguration();
    data::configureConnection({});
}

// Whether the pair logs in where each person is their own server login; the program
// forgets the person again afterwards.
core::LoginResult tryLogin(const QString& user, const QString& password)
{
    // The person's login is forgotten even when the check fails, so the next call cannot reuse a
    // connection from this one.
    const core::LoginResult result = core::checkLogin(user, password);
    data::forgetPersonLogin();
    return result;
}

bool logsIn(const QString& user, const QString& password)
{
    return tryLogin(user, password).matched;
}

// After a successful check the administrator's login stays active and the current user is set to
// admin. Account calls that follow therefore run with administrator rights until the test calls
// forgetPersonLogin.
void logInAsAdministrator()
{
    QVERIFY(core::checkLogin(QStringLiteral("admin"), TestDatabase::adminPassword()).matched);
    data::CurrentUser().userName = QStringLiteral("admin");
}

// The scope covers only this call; returns the new account's UserId.
qint64 addPerson(const QString& name, const QString& password, const QString& type)
{
    data::ConnectionScope connection;
    return data::addAccount(connection, name, password, type);
}

// Field 0 of the first row, read as the fixture's superuser past the data source
// (which connects as whoever logged in).
QVariant asSuperuser(const TestDatabase& db, const QString& sql, const QVariantList& values = {})
{
    // Values are bound positionally in list order. An empty result gives an invalid QVariant, and
    // a failing statement stops the run.
    const QString name = QStringLiteral("server-logins-check");
    QVariant value;
    {
        QSqlDatabase direct = db.separateConnection(name);
        QSqlQuery q(direct);
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        if (q.next())
            value = q.value(0);
        direct.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// True only for a role of that exact name that may log in, so a role stripped of LOGIN counts as
// missing.
bool roleExists(const TestDatabase& db, const QString& name)
{
    return asSuperuser(db, QStringLiteral("select count(*) from pg_roles where rolname = ? and rolcanlogin"), {name})
               .toInt() == 1;
}

// A plain connection with Qt's PostgreSQL driver, as any client program on the desk
// would make it; the caller removes it.
QSqlDatabase plainConnection(const TestDatabase& db, const QString& name, const QString& user, const QString& password)
{
    // Connects straight to the server with the given user and password, bypassing the program's
    // data source; it is returned unopened.
    QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    plain.setHostName(host());
    plain.setPort(port().toInt());
    plain.setDatabaseName(db.serverDatabase());
    plain.setUserName(user);
    plain.setPassword(password);
    return plain;
}

// True only if the login connects and the select on the Password column succeeds.
bool readsStoredPasswords(const TestDatabase& db, const QString& user, const QString& password)
{
    const QString name = QStringLiteral("server-logins-reader");
    bool read = false;
    {
        QSqlDatabase plain = plainConnection(db, name, user, password);
        QSqlQuery q(plain);
        read = plain.open() && q.exec(QStringLiteral("select Password from logindata"));
        plain.close();
    }
    QSqlDatabase::removeDatabase(name);
    return read;
}

// The search starts at 1 because row 0 is the header. Returns 0 when the name is absent.
int rowOf(const ui::Grid* grid, const QString& name)
{
    for (int row = 1; row < grid->rows(); ++row) {
        if (grid->textMatrix(row, admin::frmUserAccounts::UserNameCol) == name)
            return row;
    }
    return 0;
}

} // namespace

class ServerLoginsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void deskCannotReadPasswordsNorChangeAccounts_data();
    void deskCannotReadPasswordsNorChangeAccounts();
    void administratorKeepsLoginsInStepWithAccounts();
    void loginThroughTheLoginScreenIsThePersonsOwn();
    void loginRemovedOutsideIsShownAndRefused();
    void administratorsBackupHoldsTheAccounts();
    void loginWithoutDeskRightsGetsTheProgramsMessage();
    void upgradedServerKeepsFixedLoginDesksWorking();
    void newServerDatabaseGivesTheFirstAdministratorALogin();

private:
    // Made only on PostgreSQL and null otherwise; resetting it restores the hba file.
    std::unique_ptr<PasswordsChecked> m_passwords;
    // Holds the password file written by useFixedDataSource.
    QTemporaryDir m_home;
};

void ServerLoginsTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
    if (TestDatabase::onPostgreSql()) {
        // Makes the desk role exist before the server is told to check its members.
        const TestDatabase first;
        m_passwords = std::make_unique<PasswordsChecked>();
    }
}

void ServerLoginsTest::cleanupTestCase()
{
    m_passwords.reset();
}

void ServerLoginsTest::init()
{
    // Skipping in init skips the test about to run, so every test here needs the server.
    if (!TestDatabase::onPostgreSql())
        QSKIP("needs the suite's PostgreSQL server");
}

void ServerLoginsTest::cleanup()
{
    data::forgetPersonLogin();
    ui::Screens::closeAll();
    // Closed screens are deleted through deferred events; flushing them here destroys them before
    // the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    data::CurrentUser() = {};
    ui::MessageBox::clearShown();
    // Keeps a fixed login's password file from reaching the next test.
    qunsetenv("PGPASSFILE");
}

void ServerLoginsTest::deskCannotReadPasswordsNorChangeAccounts_data()
{
    QTest::addColumn<QString>("statement");
    // For example "become administrator" runs, but its WHERE finds no row the login may change, so
    // numRowsAffected is 0.
    QTest::addColumn<bool>("refused"); // else it runs and finds no row it may change
    QTest::newRow("read the passwords") << "select Password from logindata" << true;
    QTest::newRow("read whole rows") << "select * from logindata" << true;
    QTest::newRow("become administrator")
        << "update logindata set Usertype = 'Administrator' where Username = current_user" << false;
    QTest::newRow("demote the administrator")
        << "update logindata set Usertype = 'Normal User' where Username = 'admin'" << false;
    QTest::newRow("add an administrator")
        << "insert into logindata (Username, Usertype) values ('mallory', 'Administrator')" << true;
    QTest::newRow("remove the accounts") << "delete from logindata" << false;
    QTest::newRow("add a person") << "select quorvendale_add_person('mallory', 'SCRAM-SHA-256$4096:x', "
                                     "'Administrator')"
                                  << true;
    QTest::newRow("rename the administrator")
        << "select quorvendale_change_person(1, 'mallory', 'Administrator', null)" << true;
    QTest::newRow("remove the administrator") << "select quorvendale_remove_person(1)" << true;
    QTest::newRow("give a login") << "select quorvendale_give_login('admin', 'SCRAM-SHA-256$4096:x')" << true;
    QTest::newRow("change a login's password") << "alter role admin password 'taken-over'" << true;
}

void ServerLoginsTest::deskCannotReadPasswordsNorChangeAccounts()
{
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    // Declared first so it is destroyed last, after the database that uses its roles.
    LoginsToDrop logins;
    TestDatabase db;
    const QString rep = logins.add(QStringLiteral("qv_rep_"));
    usePersonDataSource(db);
    logInAsAdministrator();
    addPerson(rep, QStringLiteral("rep-pass-1"), QStringLiteral("Normal User"));
    // Forgotten so the plain connection below is the only login in play.
    data::forgetPersonLogin();
    // One string of every account's name, type and password (or '-'), ordered by UserId and read
    // as superuser. Equal strings before and after prove no statement changed anything.
    const auto accounts = [&db] {
        return asSuperuser(db, QStringLiteral("select string_agg(Username || ':' || Usertype || ':' || "
                                              "coalesce(Password, '-'), ',' order by UserId) from logindata"))
            .toString();
    };
    const QString before = accounts();

    const QString name = QStringLiteral("server-logins-rep");
    {
        QSqlDatabase plain = plainConnection(db, name, rep, QStringLiteral("rep-pass-1"));
        QVERIFY2(plain.open(), qPrintable(plain.lastError().text()));
        QSqlQuery q(plain);
        // The desk login may read names and types, so refusals in the rows concern the Password
        // column and the account functions, not the table as a whole.
        QVERIFY2(q.exec(QStringLiteral("select Username, Usertype from logindata")), qPrintable(q.lastError().text()));
        const bool ran = q.exec(statement);
        // ran must be the opposite of refused; the driver's error is printed on mismatch.
        QVERIFY2(ran != refused, qPrintable(q.lastError().text()));
        if (ran && q.isSelect() == false)
            QCOMPARE(q.numRowsAffected(), 0);
        plain.close();
    }
    QSqlDatabase::removeDatabase(name);
    QCOMPARE(accounts(), before);
    // Neither the functions nor the insert created this login.
    QVERIFY(!roleExists(db, QStringLiteral("mallory")));
    // The fixture password still works, so the ALTER ROLE row did not take over admin's login.
    QVERIFY(logsIn(QStringLiteral("admin"), TestDatabase::adminPassword()));
}

void ServerLoginsTest::administratorKeepsLoginsInStepWithAccounts()
{
    LoginsToDrop logins;
    TestDatabase db;
    const QString carol = logins.add(QStringLiteral("qv_carol_"));
    const QString renamed = logins.add(QStringLiteral("qv_caroline_"));
    usePersonDataSource(db);

    logInAsAdministrator();
    const qint64 id = addPerson(carol, QStringLiteral("carol-pass-1"), QStringLiteral("Normal User"));
    QVERIFY(roleExists(db, carol));
    // Exactly one membership row links the new login to the desk role.
    QCOMPARE(asSuperuser(db,
                         QStringLiteral("select count(*) from pg_auth_members a join pg_roles d on d.oid = a.roleid "
                                        "join pg_roles m on m.oid = a.member where d.rolname = ? and m.rolname = ?"),
                         {kDesk, carol})
                 .toInt(),
             1);
    // The account row keeps no password; the server login alone holds it.
    QVERIFY(asSuperuser(db, QStringLiteral("select Password from logindata where UserId = ?"), {id}).isNull());
    data::forgetPersonLogin();

    core::LoginResult result = tryLogin(carol, QStringLiteral("carol-pass-1"));
    QVERIFY(result.matched);
    // A normal user's login matches but leaves the tools off.
    QVERIFY(!result.toolsEnabled);
    QVERIFY(!logsIn(carol, QStringLiteral("carol-pass-2")));

    // Renamed, made an administrator and given a new password at once.
    logInAsAdministrator();
    {
        data::ConnectionScope connection;
        // The account ID is cast to qint16 for the account calls.
        data::updateAccount(connection, static_cast<qint16>(id), renamed, QStringLiteral("carol-pass-2"),
                            QStringLiteral("Administrator"));
    }
    data::forgetPersonLogin();
    // Renaming replaces the old login rather than adding a second one; the new name with the old
    // password is refused too.
    QVERIFY(!roleExists(db, carol));
    QVERIFY(!logsIn(carol, QStringLiteral("carol-pass-2")));
    QVERIFY(!logsIn(renamed, QStringLiteral("carol-pass-1")));
    result = tryLogin(renamed, QStringLiteral("carol-pass-2"));
    QVERIFY(result.matched);
    QVERIFY(result.toolsEnabled);
    // An administrator's login reads whole accounts, as a backup does; a normal user's
    // does not (below).
    QVERIFY(readsStoredPasswords(db, renamed, QStringLiteral("carol-pass-2")));

    // An empty password keeps the login's.
    logInAsAdministrator();
    {
        data::ConnectionScope connection;
        // Changing only the type back to normal user removes the login's access to stored
        // passwords while its password stays the same.
        data::updateAccount(connection, static_cast<qint16>(id), renamed, QString(), QStringLiteral("Normal User"));
    }
    data::forgetPersonLogin();
    QVERIFY(logsIn(renamed, QStringLiteral("carol-pass-2")));
    QVERIFY(!readsStoredPasswords(db, renamed, QStringLiteral("carol-pass-2")));

    logInAsAdministrator();
    {
        data::ConnectionScope connection;
        data::removeAccount(connection, static_cast<qint16>(id));
    }
    data::forgetPersonLogin();
    // Removing the account drops both its login and its row.
    QVERIFY(!roleExists(db, renamed));
    QCOMPARE(asSuperuser(db, QStringLiteral("select count(*) from logindata where UserId = ?"), {id}).toInt(), 0);
    QVERIFY(!logsIn(renamed, QStringLiteral("carol-pass-2")));
}

void ServerLoginsTest::loginThroughTheLoginScreenIsThePersonsOwn()
{
    LoginsToDrop logins;
    TestDatabase db;
    const QString dave = logins.add(QStringLiteral("qv_dave_"));
    usePersonDataSource(db);
    logInAsAdministrator();
    addPerson(dave, QStringLiteral("dave-pass-1"), QStringLiteral("Normal User"));
    data::forgetPersonLogin();
    data::CurrentUser() = {};

    auto* login = qobject_cast<app::frmUser*>(ui::Screens::show(ui::Screen::Login));
    QVERIFY(login);
    login->txtuser()->setText(dave);
    login->txtPassword()->setText(QStringLiteral("wrong"));
    // Return in the password box submits the form.
    QTest::keyClick(login->txtPassword(), Qt::Key_Return);
    QVERIFY(login->isVisible());
    QVERIFY(ui::MessageBox::shown().isEmpty());
    // A wrong password keeps the screen open and explains itself in the label, not in a message
    // box.
    QVERIFY(login->lblusercomment()->text().contains(QLatin1String("do not match")));

    login->txtuser()->setText(dave);
    login->txtPassword()->setText(QStringLiteral("dave-pass-1"));
    QTest::keyClick(login->txtPassword(), Qt::Key_Return);
    QVERIFY2(ui::MessageBox::shown().isEmpty(), qPrintable(ui::MessageBox::lastText()));
    QVERIFY(!login->isVisible());
    QCOMPARE(data::CurrentUser().userName, dave);
    auto* mainWindow = ui::Screens::find<app::MDIForm1>(ui::Screen::MainWindow);
    QVERIFY(mainWindow);
    // A normal user's main window opens with the Tools menu disabled.
    QVERIFY(!mainWindow->mnuTools()->menuAction()->isEnabled());
    // The server knows who works.
    data::ConnectionScope connection;
    // The program's connection now runs as the person, so the server sees who is working.
    QCOMPARE(data::query(QStringLiteral("select current_user")).field(0).toString(), dave);
}

void ServerLoginsTest::loginRemovedOutsideIsShownAndRefused()
{
    LoginsToDrop logins;
    TestDatabase db;
    const QString erin = logins.add(QStringLiteral("qv_erin_"));
    usePersonDataSource(db);
    logInAsAdministrator();
    addPerson(erin, QStringLiteral("erin-pass-1"), QStringLiteral("Normal User"));
    // The role is dropped outside the program, leaving its account row behind.
    TestDatabase::runOnServer(QStringLiteral("drop role \"%1\"").arg(erin));

    {
        admin::frmUserAccounts screen;
        const ui::Grid* grid = screen.flxgrdUsers();
        // The grid marks the account whose login is gone, while admin's row, which still has one,
        // shows nothing.
        QCOMPARE(grid->textMatrix(rowOf(grid, erin), admin::frmUserAccounts::LoginCol),
                 QStringLiteral("(no server login)"));
        QCOMPARE(grid->textMatrix(rowOf(grid, QStringLiteral("admin")), admin::frmUserAccounts::LoginCol), QString());
        data::forgetPersonLogin();
        QVERIFY(!logsIn(erin, QStringLiteral("erin-pass-1")));

        // A new password from the screen gives the account a login again.
        logInAsAdministrator();
        // ShowSelectedUser loads the selected row into the edit fields. The queued Yes answers the
        // save's question, and exactly one box is recorded.
        screen.flxgrdUsers()->setCurrentRow(rowOf(grid, erin));
        screen.ShowSelectedUser();
        QTest::mouseClick(screen.cmdEditUser(), Qt::LeftButton);
        screen.txtPassword()->setText(QStringLiteral("erin-pass-2"));
        ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Yes);
        QTest::mouseClick(screen.cmdsaveusers(), Qt::LeftButton);
        QVERIFY2(ui::MessageBox::shown().size() == 1, qPrintable(ui::MessageBox::lastText()));
        QCOMPARE(grid->textMatrix(rowOf(grid, erin), admin::frmUserAccounts::LoginCol), QString());
    }
    data::forgetPersonLogin();
    QVERIFY(logsIn(erin, QStringLiteral("erin-pass-2")));
}

void ServerLoginsTest::administratorsBackupHoldsTheAccounts()
{
    TestDatabase db;
    usePersonDataSource(db);
    logInAsAdministrator();
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("team.dump"));
    // The progress callback always returns true, so the backup runs to the end.
    const data::BackupOutcome outcome = data::backUpDatabase(path, [](int) { return true; });
    QVERIFY2(outcome.done, qPrintable(outcome.failure));
    QProcess list;
    // pg_restore --list prints the dump's contents without restoring anything. The logindata data
    // entry shows the administrator's login could read every account row.
    list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), path});
    QVERIFY(list.waitForFinished(60000));
    QVERIFY(QString::fromUtf8(list.readAllStandardOutput()).contains(QLatin1String("TABLE DATA public logindata")));
}

void ServerLoginsTest::loginWithoutDeskRightsGetsTheProgramsMessage()
{
    LoginsToDrop logins;
    TestDatabase db;
    const QString frank = logins.add(QStringLiteral("qv_frank_"));
    // A login the owner made by hand and forgot to make a member of the desk role.
    TestDatabase::runOnServer(QStringLiteral("create role \"%1\" login password 'frank-pass-1'").arg(frank));
    db.execute(QStringLiteral("insert into logindata (Username, Usertype) values (?, 'Normal User')"), {frank});
    usePersonDataSource(db);

    auto* login = qobject_cast<app::frmUser*>(ui::Screens::show(ui::Screen::Login));
    QVERIFY(login);
    login->txtuser()->setText(frank);
    login->txtPassword()->setText(QStringLiteral("frank-pass-1"));
    QTest::keyClick(login->txtPassword(), Qt::Key_Return);
    QVERIFY(login->isVisible());
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    // The server refuses the login's access to the tables, and the program turns that into its own
    // no-rights message, keeping the server's text in detail.
    QCOMPARE(ui::MessageBox::shown().first().text, data::failureMessage(data::DbFailure::NoRights));
    QVERIFY(ui::MessageBox::shown().first().detail.contains(QLatin1String("permission denied")));
}

void ServerLoginsTest::upgradedServerKeepsFixedLoginDesksWorking()
{
    LoginsToDrop logins;
    TestDatabase db;
    const QString shared = logins.add(QStringLiteral("qv_shared_"));
    const QString later = logins.add(QStringLiteral("qv_later_"));
    // The shared login joins the desk role before the upgrade, as it would have on the older
    // database.
    TestDatabase::runOnServer(
        QStringLiteral("create role \"%1\" login password 'shared-pass' in role %2").arg(shared, kDesk));
    // As a database of the version before logins per person: the tool upgrades it.
    db.execute(QStringLiteral("update SchemaVersion set Version = ?"), {kFirstVersionWithPersonLogins - 1});
    const ToolRun run = runInitdb({db.serverAddress()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("Upgraded")), qPrintable(run.output));
    // A login the owner makes after the upgrade is a person's, not a fixed one.
    TestDatabase::runOnServer(
        QStringLiteral("create role \"%1\" login password 'later-pass' in role %2").arg(later, kDesk));

    useFixedDataSource(db, m_home, shared, QStringLiteral("shared-pass"));
    // A data source with a fixed Username is not a login per person.
    QVERIFY(!data::logsInAsPerson());
    // Through the shared login the password check still reads the stored passwords, and admin gets
    // the tools.
    const core::LoginResult result = core::checkLogin(QStringLiteral("admin"), TestDatabase::adminPassword());
    QVERIFY(result.matched);
    QVERIFY(result.toolsEnabled);
    {
        // Its administrator keeps the accounts as before.
        data::ConnectionScope connection;
        const qint64 id = data::addAccount(connection, QStringLiteral("desk user"), QStringLiteral("pass-3"),
                                           QStringLiteral("Normal User"));
        data::removeAccount(connection, static_cast<qint16>(id));
    }

    // A login created after the upgrade is treated as a person's, so the password check's read is
    // refused by the server. checkLogin throws a NoRights DbError instead of returning, and QFAIL
    // catches a return.
    useFixedDataSource(db, m_home, later, QStringLiteral("later-pass"));
    try {
        core::checkLogin(QStringLiteral("admin"), TestDatabase::adminPassword());
        QFAIL("a person's login read the stored passwords");
    } catch (const data::DbError& error) {
        QCOMPARE(error.failure(), data::DbFailure::NoRights);
    }
}

void ServerLoginsTest::newServerDatabaseGivesTheFirstAdministratorALogin()
{
    TestDatabase db({.createFile = false});
    // The login "admin" belongs to the whole server, which the suite's databases share:
    // the first of them makes it with the fixtures' password, and the others keep it
    // as it is (see the desk role's tests).
    const QString password = TestDatabase::adminPassword();
    // The administrator's password is given to the tool, whose output must report the login as
    // either made or already present.
    const ToolRun run = runInitdb({db.serverAddress()}, password);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("server login \"admin\"")) ||
                 run.output.contains(QStringLiteral("already has the login \"admin\"")),
             qPrintable(run.output));
    // The password must never appear in the tool's output.
    QVERIFY(!run.output.contains(password));
    // The administrator's account keeps no stored password; the server login holds it.
    QVERIFY(asSuperuser(db, QStringLiteral("select Password from logindata where Username = 'admin'")).isNull());

    usePersonDataSource(db);
    // The first administrator logs in as their own login, with the tools enabled.
    const core::LoginResult result = tryLogin(QStringLiteral("admin"), password);
    QVERIFY(result.matched);
    QVERIFY(result.toolsEnabled);
}

QTEST_MAIN(ServerLoginsTest)
#include "test_server_logins.moc"
