/*
 * Checks what a desk's login role may do on a team server. ServerRoles makes login roles with
 * unique names and drops them after the test. logInAs writes a libpq password file and a system
 * ODBC entry for one role, so the program's connection uses that role. failureOf runs work in a
 * connection scope and returns any DbError text. The tests cover desk-role name rules, a member
 * working with rows but not changing tables, history or versions, out-of-date tables sending the
 * desk to the owner, and how the init tool makes roles and treats an existing administrator login.
 */
#include "DeskRole.h"
#include "data/clients/ClientResults.h"
#include "data/clients/NewClient.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/lists/CityTable.h"
#include "data/lists/StatusTable.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"
#include "support/RolesToDrop.h"
#include "support/TestDatabase.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// The desks of a team server log in as their own login roles, members of the role
// quorvendale-initdb makes: they work with the rows and nothing else.

namespace {

// An unset variable and an empty one both give the fallback.
QString environment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString uniqueName(const QString& prefix)
{
    // Id128 is 32 hex digits with no braces or dashes, so the name needs no quoting. Roles belong
    // to the whole server, so a unique suffix keeps tests and runs apart; with "qv_login_" the
    // name is 41 characters.
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

// Roles of the server made for one test, dropped after its database (declare this
// before it).
class ServerRoles : public RolesToDrop {
public:
    // A login role, a member of the given role unless that is empty.
    QString addLogin(const QString& memberOf = QString::fromLatin1(kDefaultDeskRole))
    {
        // The role is registered for dropping before it is created, so it is dropped even if a
        // later step fails.
        const QString role = dropLater(uniqueName(QStringLiteral("qv_login_")));
        // Every login gets the same password, which logInAs writes into the password file; an
        // empty memberOf leaves out the " in role" clause.
        TestDatabase::runOnServer(QStringLiteral("create role %1 login password '%2'%3")
                                      .arg(role, password(), memberOf.isEmpty() ? QString() : " in role " + memberOf));
        return role;
    }
    static QString password() { return QStringLiteral("desk-pass-1"); }
};

// Points the data source at the test database as the given login role, its password in
// a password file of its own as the README tells each desk to keep it.
void logInAs(const TestDatabase& db, const QTemporaryDir& home, const QString& role)
{
    const QString host = environment("QV_TEST_PGHOST", QStringLiteral("127.0.0.1"));
    const QString port = environment("QV_TEST_PGPORT", QStringLiteral("5432"));
    QFile passwords(home.filePath(QStringLiteral("pgpass")));
    // Each line holds host:port:database:user:password, and "*" matches any database name.
    QVERIFY(passwords.open(QIODevice::WriteOnly | QIODevice::Truncate));
    passwords.write(QStringLiteral("%1:%2:*:%3:%4\n").arg(host, port, role, ServerRoles::password()).toUtf8());
    // libpq ignores a password file that group or others can read, so only the owner keeps rights
    // to it.
    passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    passwords.close();
    // PGPASSFILE makes libpq read this file instead of the default one; cleanup unsets it after
    // each test.
    qputenv("PGPASSFILE", QFile::encodeName(passwords.fileName()));

    QFile dataSource(db.systemIniFile());
    QVERIFY(dataSource.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The entry names the login role but no password, so the password can only come from the file
    // written above.
    dataSource.write(QStringLiteral("[Quorvendale]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n"
                                    "Username=%4\nSSLmode=prefer\n")
                         .arg(host, port, db.serverDatabase(), role)
                         .toUtf8());
    dataSource.close();
    TestDatabase::reloadOdbcConfiguration();
    // Called with empty settings after the reload; the current_user check in
    // deskMemberWorksWithClients shows that the next scope then connects as the role.
    data::configureConnection({});
}

QString failureOf(const std::function<void(const data::ConnectionScope&)>& work)
{
    // Only DbError is caught and turned into its message. The scope is destroyed during unwinding
    // before the handler runs, and an empty result means the work went through.
    try {
        data::ConnectionScope connection;
        work(connection);
    } catch (const data::DbError& error) {
        return error.message();
    }
    return {};
}

} // namespace

class DeskRoleTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roleNames_data();
    void roleNames();
    void deskMemberWorksWithClients();
    void deskMemberCannotChangeTheTables_data();
    void deskMemberCannotChangeTheTables();
    void outOfDateTablesSendTheDeskToTheOwner();
    void toolMakesTheNamedRoleOnce();
    void roleThatCanLogInIsRefusedUnchanged();
    void secondDatabaseLeavesTheAdministratorsPasswordAlone();

private:
    QTemporaryDir m_home;
};

void DeskRoleTest::init()
{
    // roleNames only checks names, so it alone runs without the PostgreSQL server.
    if (!TestDatabase::onPostgreSql() && QLatin1String(QTest::currentTestFunction()) != QLatin1String("roleNames"))
        QSKIP("needs the suite's PostgreSQL server");
}

void DeskRoleTest::cleanup()
{
    // The password file lives in m_home and names one role, so a later test must not inherit it.
    qunsetenv("PGPASSFILE");
}

void DeskRoleTest::roleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::newRow("default") << QString::fromLatin1(kDefaultDeskRole) << true;
    QTest::newRow("digits and _") << "_sales_desk2" << true;
    // The names of the roles made from it add "_fixed" or "_admin", within the server's 63.
    QTest::newRow("57 characters") << QString(57, u'd') << true;
    QTest::newRow("58 characters") << QString(58, u'd') << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("capitals") << "Desk" << false;
    QTest::newRow("blank") << "sales desk" << false;
    // A quote followed by a second statement must be refused as a name.
    QTest::newRow("quote and statement") << "x\"; drop table ClientDetails; --" << false;
    QTest::newRow("leading digit") << "1desk" << false;
    // PostgreSQL reserves names starting with pg_ for its own roles.
    QTest::newRow("server's own") << "pg_desk" << false;
}

void DeskRoleTest::roleNames()
{
    QFETCH(QString, name);
    QFETCH(bool, usable);
    QCOMPARE(deskRoleNameProblem(name).isEmpty(), usable);
}

void DeskRoleTest::deskMemberWorksWithClients()
{
    ServerRoles roles;
    TestDatabase db;
    const QString alice = roles.addLogin();
    logInAs(db, m_home, alice);

    data::NewClient client;
    client.clientName = QStringLiteral("Asha Rao");
    client.company = QStringLiteral("Acme");
    client.comments = QStringLiteral("first call");
    client.cityId = 20;
    // Added after logInAs, so the insert already runs as the login role.
    const qint64 id = data::addClient(client);
    QCOMPARE(failureOf([&](const data::ConnectionScope& connection) {
                 // Confirms that the session runs as the login role made above.
                 QCOMPARE(data::query(QStringLiteral("select current_user")).field(0).toString(), alice);
                 QCOMPARE(data::execute(QStringLiteral("update ClientDetails set Comments = ? where ClientID = ?"),
                                        {QStringLiteral("second call"), id}),
                          1);
                 QCOMPARE(data::query(QStringLiteral("select Comments from ClientDetails where ClientID = ?"), {id})
                              .text(QStringLiteral("Comments")),
                          QStringLiteral("second call"));
                 // The results grid's own reader, with its joins.
                 QStringList companies;
                 data::readClientResults(connection, {}, [&](const data::ClientResultTexts& row) {
                     companies << QString::fromUtf8(row[data::ResultColumn::Company]);
                 });
                 QCOMPARE(companies, QStringList{QStringLiteral("Acme")});
                 // New cities and statuses need the right to draw from their sequences, not only
                 // the right to insert.
                 QVERIFY(data::addCity(connection, 1, QStringLiteral("Mysuru")) > 0);
                 QVERIFY(data::addStatus(connection, QStringLiteral("Signed at the desk")) > 0);
                 QCOMPARE(data::execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {id}), 1);
             }),
             QString());
}

void DeskRoleTest::deskMemberCannotChangeTheTables_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("create table") << "create table Notes (NoteID integer)";
    QTest::newRow("drop table") << "drop table ClientDetails";
    QTest::newRow("add column") << "alter table ClientDetails add column Extra text";
    QTest::newRow("create index") << "create index ix_extra on ClientDetails (Email)";
    QTest::newRow("truncate") << "truncate ClientDetails";
    QTest::newRow("change the version") << "update SchemaVersion set Version = 99";
    QTest::newRow("make a role") << "create role mallory login";
    // The history only grows, by the database's own triggers.
    QTest::newRow("erase history") << "delete from ClientHistory";
    QTest::newRow("forge history") << "insert into ClientHistory (ClientID, ColumnName) values (1, 'Email')";
}

void DeskRoleTest::deskMemberCannotChangeTheTables()
{
    QFETCH(QString, statement);
    ServerRoles roles;
    TestDatabase db;
    db.addClient(QStringLiteral("Kept"), QStringLiteral("Initech"));
    logInAs(db, m_home, roles.addLogin());

    // Straight to the server, as a desk could type it into any client program.
    const QString failure = failureOf([&](const data::ConnectionScope&) {
        // The shared connection runs the statement unchanged, and the server's own text is
        // rethrown so failureOf returns it.
        QSqlQuery q(data::sharedDatabase());
        if (!q.exec(statement))
            throw data::DbError(q.lastError().databaseText());
    });
    // Either wording counts, because PostgreSQL says "permission denied" for a missing privilege
    // and "must be owner" for statements reserved to an object's owner.
    QVERIFY2(failure.contains(QLatin1String("permission denied")) || failure.contains(QLatin1String("must be owner")),
             qPrintable(failure));
    // The connection is still usable after the refusal, and the row and version are as before;
    // count returns qint64, hence the widened version.
    QCOMPARE(failureOf([](const data::ConnectionScope&) {
                 QCOMPARE(data::count(QStringLiteral("select count(*) from ClientDetails")), 1);
                 QCOMPARE(data::count(QStringLiteral("select max(Version) from SchemaVersion")),
                          qint64{data::schema::kCurrentVersion});
             }),
             QString());
}

void DeskRoleTest::outOfDateTablesSendTheDeskToTheOwner()
{
    ServerRoles roles;
    TestDatabase db({.createFile = false});
    // A login role in no desk role, which gets its rights only from the grants below.
    const QString bob = roles.addLogin(QString());
    // Tables of before the version was recorded, with every row right a desk could want.
    const QString name = QStringLiteral("desk-test-old-tables");
    {
        // A separate connection makes the old tables and is closed and removed within this block,
        // before the login switches.
        QSqlDatabase direct = db.separateConnection(name);
        QSqlQuery q(direct);
        for (const QString& statement :
             {QStringLiteral("create table Country (CountryID serial primary key, CountryName varchar(255) not null)"),
              QStringLiteral("create table ClientDetails (ClientID serial primary key, ClientName text)"),
              QStringLiteral("grant select, insert, update, delete on all tables in schema public to %1").arg(bob),
              QStringLiteral("grant usage, select on all sequences in schema public to %1").arg(bob)})
            QVERIFY2(q.exec(statement), qPrintable(statement));
        direct.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Tables with no version record read as version 1.
    QCOMPARE(db.schemaVersion(), 1);

    logInAs(db, m_home, bob);
    // The work is empty, so opening the scope alone must fail.
    const QString failure = failureOf([](const data::ConnectionScope&) {});
    QVERIFY2(failure.contains(QLatin1String("the database owner runs quorvendale-initdb")), qPrintable(failure));
    // The desk's failed start changed nothing on the server.
    QCOMPARE(db.schemaVersion(), 1);
}

void DeskRoleTest::toolMakesTheNamedRoleOnce()
{
    ServerRoles roles;
    TestDatabase db({.createFile = false});
    // All three names are registered for dropping before the tool runs, so whatever it makes is
    // removed even if an assertion stops the test.
    const QString desk = roles.dropLater(uniqueName(QStringLiteral("qv_desk_")));
    roles.dropLater(fixedLoginRole(desk));
    roles.dropLater(administratorRole(desk));
    const ToolRun first = runInitdb({QStringLiteral("--desk-role"), desk, db.serverAddress()});
    QVERIFY2(first.exitCode == 0, qPrintable(first.output));
    QVERIFY2(first.output.contains(QStringLiteral("members of the role ") + desk), qPrintable(first.output));
    // A second run with the same name must also succeed; the count below shows it still leaves one
    // role.
    const ToolRun again = runInitdb({QStringLiteral("--desk-role"), desk, db.serverAddress()});
    QVERIFY2(again.exitCode == 0, qPrintable(again.output));

    // Asks the server through has_table_privilege whether the desk role holds the given right on a
    // table.
    const auto may = [&](const QString& object, const QString& right) {
        return db.query("select has_table_privilege(?, ?, ?)", {desk, object, right}).field(0).toBool();
    };
    // Exactly one desk role exists, and it cannot log in itself.
    QCOMPARE(db.count("select count(*) from pg_roles where rolname = ? and not rolcanlogin", {desk}), 1);
    QVERIFY(may(QStringLiteral("ClientDetails"), QStringLiteral("INSERT")));
    QVERIFY(may(QStringLiteral("logindata"), QStringLiteral("DELETE")));
    // The stored passwords are for the fixed-login desks only.
    QVERIFY(!may(QStringLiteral("logindata"), QStringLiteral("SELECT")));
    // The password column may be read by the fixed-login role but not by the desk role.
    QVERIFY(db.query("select has_column_privilege(?, 'logindata', 'password', 'SELECT')", {fixedLoginRole(desk)})
                .field(0)
                .toBool());
    QVERIFY(!db.query("select has_column_privilege(?, 'logindata', 'password', 'SELECT')", {desk}).field(0).toBool());
    QVERIFY(may(QStringLiteral("SchemaVersion"), QStringLiteral("SELECT")));
    QVERIFY(!may(QStringLiteral("SchemaVersion"), QStringLiteral("UPDATE")));
    QVERIFY(!may(QStringLiteral("ClientDetails"), QStringLiteral("TRUNCATE")));
    QVERIFY(may(QStringLiteral("ClientHistory"), QStringLiteral("SELECT")));
    QVERIFY(!may(QStringLiteral("ClientHistory"), QStringLiteral("DELETE")));
    // pg_get_serial_sequence takes the column in lower case, as the server folds unquoted names;
    // USAGE lets a desk draw new CityIDs.
    QVERIFY(
        db.query("select has_sequence_privilege(?, pg_get_serial_sequence(?, ?), ?)", {desk, "City", "cityid", "USAGE"})
            .field(0)
            .toBool());
}

void DeskRoleTest::roleThatCanLogInIsRefusedUnchanged()
{
    ServerRoles roles;
    TestDatabase db({.createFile = false});
    const QString login = roles.addLogin(QString());
    const ToolRun run = runInitdb({QStringLiteral("--desk-role"), login, db.serverAddress()});
    // Exit code 1 and both messages are expected, and version 0 shows that the refusal came before
    // any table was made.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(QStringLiteral("can log in")), qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("Nothing was changed.")), qPrintable(run.output));
    QCOMPARE(db.schemaVersion(), 0);
}

// Two team databases on one server share its logins: making the second must not
// change the password the first one's administrator logs in with.
void DeskRoleTest::secondDatabaseLeavesTheAdministratorsPasswordAlone()
{
    TestDatabase first; // its administrator "admin" is a server login already
    // The server's own record of the password (the suite's server trusts local logins,
    // so logging in would not tell).
    const auto verifier = [&] {
        // pg_authid holds each role's stored password verifier, and the test's connection must be
        // allowed to read it.
        return first.query("select rolpassword from pg_authid where rolname = 'admin'").field(0).toString();
    };
    const QString before = verifier();
    // A SCRAM-SHA-256 verifier is in place before the second database exists, so an unchanged
    // value later means the tool did not reset it.
    QVERIFY(before.startsWith(QLatin1String("SCRAM-SHA-256$")));

    TestDatabase second({.createFile = false});
    // The tool is given a different administrator password, which must neither replace the stored
    // one nor appear in its output.
    const ToolRun run = runInitdb({second.serverAddress()}, QStringLiteral("another-password"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("keeps its own password")), qPrintable(run.output));
    QVERIFY(!run.output.contains(QStringLiteral("another-password")));
    QCOMPARE(verifier(), before);
    // ... and the login is the second database's administrator too.
    QCOMPARE(second.count("select count(*) from logindata where Username = 'admin' and Usertype = 'Administrator'"), 1);
    // admin is expected to be a member of the administrator role derived from the default desk
    // role name.
    QVERIFY(second
                .query("select pg_has_role('admin', ?, 'MEMBER')",
                       {administratorRole(QString::fromLatin1(kDefaultDeskRole))})
                .field(0)
                .toBool());
}

// Test main without a GUI application; the .moc include builds the Q_OBJECT class declared in this
// file.
QTEST_GUILESS_MAIN(DeskRoleTest)
#include "test_desk_role.moc"
