/*
 * Tests that each client's owner and the team's visibility setting decide which clients an account
 * can see or change, on a database file and on a server. `Team` makes an administrator and two
 * reps; on a server it also makes a login role for each and rewrites the data source so the
 * program connects under whoever is logged in. `addOneEach` seeds one client per rep and one with
 * no owner, and each test then switches accounts with `logInAs` to compare what each person sees.
 * On a server the same checks also run over a plain driver connection under the person's login,
 * outside the program. The upgrade tests reshape the schema into an older form and let the
 * first-open check bring it back to the current version.
 */
#include "DeskRole.h"
#include "data/accounts/AccountTable.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientHistory.h"
#include "data/clients/ClientImport.h"
#include "data/clients/ClientResults.h"
#include "data/clients/ClientResultsWindow.h"
#include "data/clients/ClientUpdates.h"
#include "data/clients/ClientVisibility.h"
#include "data/clients/DeletedClients.h"
#include "data/clients/NewClient.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/followups/FollowUps.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <functional>

// Each client has an owner, and the team setting "Visibility" decides whether a Normal
// User sees every client or only their own and the unowned ones. On a server the
// server itself keeps to it, for the program and for any other client of the server;
// on a file the data layer does.

namespace {

// Returns the named environment variable, or the fallback when it is unset or empty, so a test run
// can point at another server without any setting.
QString environment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Three people of a team: an administrator and two reps, each an account of the
// program and, on a server, a login role of the same name (roles belong to the whole
// server, hence names of their own, dropped after the test's database).
class Team {
public:
    explicit Team(TestDatabase& db) : m_db(db)
    {
        // The first twelve hex digits of a fresh UUID make the names unique to this test, because
        // server roles outlive the test's database and another run may still hold the same names.
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
        admin = QStringLiteral("qv_adm_") + tag;
        rep1 = QStringLiteral("qv_rep1_") + tag;
        rep2 = QStringLiteral("qv_rep2_") + tag;
        // The accounts are added under whoever is logged in when the team is built, before any of
        // the three login roles exists.
        data::ConnectionScope connection;
        adminId = data::addAccount(connection, admin, QStringLiteral("pass-1"), QStringLiteral("Administrator"));
        rep1Id = data::addAccount(connection, rep1, QStringLiteral("pass-2"), QStringLiteral("Normal User"));
        rep2Id = data::addAccount(connection, rep2, QStringLiteral("pass-3"), QStringLiteral("Normal User"));
        // Each login role gets the password that `plainConnection` uses and joins the desks'
        // shared role, so it receives the same table rights a desk's login has.
        if (TestDatabase::onPostgreSql()) {
            for (const QString& role : {admin, rep1, rep2})
                TestDatabase::runOnServer(
                    QStringLiteral("create role %1 login password 'desk-pass' in role quorvendale_desk").arg(role));
        }
    }
    // Logs back in as nobody first, so the program's own connection no longer runs under one of
    // the roles about to be dropped.
    ~Team()
    {
        logInAs({});
        if (!TestDatabase::onPostgreSql())
            return;
        data::discardConnection();
        for (const QString& role : {admin, rep1, rep2}) {
            // A failed drop only warns: an exception thrown out of a destructor would end the
            // whole test program.
            try {
                TestDatabase::runOnServer(QStringLiteral("drop role if exists %1").arg(role));
            } catch (const std::exception& error) {
                qWarning("%s", error.what());
            }
        }
    }
    // Copying is refused because a copy's destructor would drop the same roles a second time.
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    // Logs the program in as the account; on a server, the data source then names the
    // account's own login role, as each desk's does. The empty name is the fixture's
    // superuser again, logged in as nobody.
    void logInAs(const QString& name)
    {
        // The user name is set on every engine; on a database file it alone decides whose rules
        // apply, so the file path returns here.
        data::CurrentUser().userName = name;
        if (!TestDatabase::onPostgreSql())
            return;
        // The open connection is discarded first, so the next `ConnectionScope` opens anew from
        // the rewritten data source instead of reusing the session of the previous login.
        data::discardConnection();
        QFile dataSource(m_db.systemIniFile());
        // Truncate replaces the whole file, so no key from the previous login is left behind.
        if (!dataSource.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the data source");
        // The Username key is the only field that changes between logins; the empty name falls
        // back to the fixture's superuser, `QV_TEST_PGUSER` or "postgres".
        dataSource.write(QStringLiteral("[Quorvendale]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\n"
                                        "Database=%3\nUsername=%4\nSSLmode=disable\n")
                             .arg(host(), port(), m_db.serverDatabase(),
                                  name.isEmpty() ? environment("QV_TEST_PGUSER", QStringLiteral("postgres")) : name)
                             .toUtf8());
        dataSource.close();
        // The ODBC configuration is reloaded before the connection is configured again, so the new
        // file is the one that gets read.
        TestDatabase::reloadOdbcConfiguration();
        data::configureConnection({});
    }

    // A plain connection of the server's own driver under the person's login, past the
    // program: what any other program that logs in as them gets.
    QSqlDatabase plainConnection(const QString& name) const
    {
        // The connection is registered as "plain-" plus the login name, so every caller must call
        // `removeDatabase` with that same name once its `QSqlDatabase` copies have gone out of
        // scope; the inner braces in the callers are there for that.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("plain-") + name);
        db.setHostName(host());
        db.setPort(port().toInt());
        db.setDatabaseName(m_db.serverDatabase());
        db.setUserName(name);
        db.setPassword(QStringLiteral("desk-pass"));
        // A refused login becomes an exception, so a test fails at once instead of querying
        // through a closed connection.
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        return db;
    }

    // Host and port come from the same variables the data source uses, so the plain connections
    // and the program reach the same server.
    static QString host() { return environment("QV_TEST_PGHOST", QStringLiteral("127.0.0.1")); }
    static QString port() { return environment("QV_TEST_PGPORT", QStringLiteral("5432")); }

    // The three login names, each also a server role on PostgreSQL; all three end in the same tag.
    QString admin, rep1, rep2;
    // Account ids from the accounts table; the owner columns of clients hold these ids, not the
    // names.
    qint64 adminId = 0, rep1Id = 0, rep2Id = 0;

private:
    // The fixture that supplies the data-source file and the server database name; it must outlive
    // the team.
    TestDatabase& m_db;
};

// Ids of the three clients `addOneEach` adds, in the order they are added.
struct Clients {
    qint64 ofRep1 = 0, ofRep2 = 0, unowned = 0;
};

// One client of each rep and one of nobody, each due today.
Clients addOneEach(TestDatabase& db, Team& team)
{
    Clients ids;
    // Each client is added while logged in as its future owner; the empty name adds it while
    // logged in as nobody, which leaves it unowned. It is also named "Nobody's", since the empty
    // name would give it no name.
    const auto add = [&](const QString& name) {
        team.logInAs(name);
        data::NewClient client;
        client.clientName = name.isEmpty() ? QStringLiteral("Nobody's") : name;
        client.company = QStringLiteral("Acme");
        client.cityId = 20;
        // Every client falls due today, so the number of follow-ups due today equals the number of
        // clients a person can see.
        client.followUpOn = QDate::currentDate();
        return data::addClient(client);
    };
    ids.ofRep1 = add(team.rep1);
    ids.ofRep2 = add(team.rep2);
    // Added last, so the team is logged in as nobody when this returns.
    ids.unowned = add({});
    (void)db;
    return ids;
}

QList<qint64> visibleThroughTheProgram()
{
    QList<qint64> ids;
    data::ConnectionScope connection;
    // An empty filter asks for every client the current login may see, in the order the results
    // come back; the tests compare these against lists in the order the clients were added.
    data::readClientResults(connection, {}, [&](const data::ClientResultTexts& row) {
        // The id column arrives as raw bytes of text; a `QByteArray` copy of exactly that length
        // is parsed, so no trailing terminator is needed.
        ids << QByteArray(row[data::ResultColumn::ClientId].data(), row[data::ResultColumn::ClientId].size())
                   .toLongLong();
    });
    return ids;
}

QList<qint64> visibleThroughPlainConnection(const Team& team, const QString& name)
{
    QList<qint64> ids;
    {
        QSqlDatabase db = team.plainConnection(name);
        QSqlQuery q(db);
        // Sorted by id on the server, so the result compares directly with lists in the order the
        // clients were added.
        if (!q.exec(QStringLiteral("select ClientID from ClientDetails order by ClientID")))
            throw std::runtime_error(q.lastError().text().toStdString());
        while (q.next())
            ids << q.value(0).toLongLong();
        // The connection is closed and then dropped inside the braces, before `removeDatabase`, so
        // Qt finds no copy of it still in use.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain-") + name);
    return ids;
}

// Runs the work and returns the message of any `DbError` it throws, or an empty string when it
// succeeds; any other exception passes through to the test.
QString failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const data::DbError& error) {
        return error.message();
    }
    return {};
}

void setVisibility(Team& team, data::ClientVisibility visibility)
{
    // Logs in as the administrator and stays logged in as them, so the caller must log in again as
    // whoever the next check is for.
    team.logInAs(team.admin);
    data::ConnectionScope connection;
    data::writeClientVisibility(connection, visibility);
}

// A client the rep added and then deleted.
qint64 addDeletedClient(Team& team, const QString& rep)
{
    // Leaves the team logged in as the rep who deleted the client.
    team.logInAs(rep);
    data::NewClient client;
    client.clientName = QStringLiteral("Deleted by ") + rep;
    client.company = QStringLiteral("Acme");
    client.cityId = 20;
    const qint64 id = data::addClient(client);
    data::deleteClient(id, 0);
    return id;
}

qint64 storedVersion(qint64 clientId)
{
    data::ConnectionScope connection;
    // Reads the row version of the client as it is stored, under the current login; this is the
    // version `reassignClients` expects to be given.
    return data::query(QStringLiteral("select RowVersion from ClientDetails where ClientID = ?"), {clientId})
        .field(0)
        .toLongLong();
}

} // namespace

// Each slot builds its own `TestDatabase` and `Team`, so no test depends on what another left
// behind.
class ClientOwnerTest : public QObject {
    Q_OBJECT
private slots:
    void addingAndImportingAccountOwnsTheClient();
    void ownerCriterionFindsTheirClients();
    void visibilityFollowsTheSetting();
    void textSearchesKeepToTheRule();
    void deletedClientsAndHistoryFollowTheSetting();
    void onlyAnAdministratorChangesTheSetting();
    void reassigningMovesVisibilityAtOnce();
    void reassigningAChangedClientChangesNothing();
    void repCannotTouchAnotherRepsClientByAnyStatement_data();
    void repCannotTouchAnotherRepsClientByAnyStatement();
    void upgradeKeepsEveryClientVisible();
    void upgradeFromAccountFunctionsKeepsTheRule();
    void administratorsRoleFollowsTheAccount_data();
    void administratorsRoleFollowsTheAccount();
};

void ClientOwnerTest::addingAndImportingAccountOwnsTheClient()
{
    TestDatabase db;
    Team team(db);
    const Clients ids = addOneEach(db, team);
    team.logInAs(team.rep2);
    {
        data::ConnectionScope connection;
        data::NewClient imported;
        imported.clientName = QStringLiteral("Imported");
        imported.cityId = 20;
        // An import run as rep2 must give rep2 ownership of the client, just as adding it by hand
        // would.
        data::addClients(connection, {imported}, 0, 1);
    }
    // The ownership checks run as the fixture's superuser, so no visibility rule hides any of the
    // rows.
    team.logInAs({});
    QCOMPARE(db.count("select OwnerID from ClientDetails where ClientID = ?", {ids.ofRep1}), team.rep1Id);
    QCOMPARE(db.count("select OwnerID from ClientDetails where ClientID = ?", {ids.ofRep2}), team.rep2Id);
    // The unowned client is counted with "is null", because `db.count` on a null owner would read
    // as zero and could not be told apart from an owner id of zero.
    QCOMPARE(db.count("select count(*) from ClientDetails where ClientID = ? and OwnerID is null", {ids.unowned}), 1);
    QCOMPARE(db.count("select OwnerID from ClientDetails where ClientName = 'Imported'"), team.rep2Id);

    // The results row carries the owner's name for the details panel.
    QStringList owners;
    data::ConnectionScope connection;
    data::readClientResults(connection, {}, [&](const data::ClientResultTexts& row) {
        owners << QString::fromUtf8(row[data::ResultColumn::Owner]);
    });
    // Results come back in the order the clients were added; the unowned client yields an empty
    // owner name, and the imported client, added last, belongs to rep2.
    QCOMPARE(owners, (QStringList{team.rep1, team.rep2, QString(), team.rep2}));
}

void ClientOwnerTest::ownerCriterionFindsTheirClients()
{
    TestDatabase db;
    Team team(db);
    const Clients ids = addOneEach(db, team);
    // Run as the superuser, so the filter alone narrows the results and no visibility rule does.
    team.logInAs({});
    QList<qint64> found;
    data::ConnectionScope connection;
    // A single criterion: the owner id equals rep2's account id. Only rep2's client should match,
    // not the unowned one.
    const data::SearchFilter filter{{{data::SearchField::OwnerId, data::SearchMatch::Equals, {team.rep2Id}}}};
    data::readClientResults(connection, filter, [&](const data::ClientResultTexts& row) {
        found << QByteArray(row[data::ResultColumn::ClientId].data(), row[data::ResultColumn::ClientId].size())
                     .toLongLong();
    });
    QCOMPARE(found, QList<qint64>{ids.ofRep2});
}

void ClientOwnerTest::visibilityFollowsTheSetting()
{
    TestDatabase db;
    Team team(db);
    const Clients ids = addOneEach(db, team);
    const QList<qint64> all{ids.ofRep1, ids.ofRep2, ids.unowned};
    // The setting starts as "everyone", so before it is changed all three logins see all three
    // clients.
    for (const QString& who : {team.admin, team.rep1, team.rep2}) {
        team.logInAs(who);
        QCOMPARE(visibleThroughTheProgram(), all);
    }

    setVisibility(team, data::ClientVisibility::Own);
    const struct {
        QString who;
        QList<qint64> sees;
    } cases[] = {
        {team.admin, all},
        {team.rep1, {ids.ofRep1, ids.unowned}},
        {team.rep2, {ids.ofRep2, ids.unowned}},
    };
    for (const auto& c : cases) {
        team.logInAs(c.who);
        QCOMPARE(visibleThroughTheProgram(), c.sees);
        {
            data::ConnectionScope connection;
            // The follow-up count must obey the same rule; every client is due today, so it equals
            // the number of clients that person sees.
            QCOMPARE(data::countFollowUpsOn(connection, QDate::currentDate()), qint64(c.sees.size()));
        }
        // On a server the rule must also hold for a plain login outside the program.
        if (TestDatabase::onPostgreSql())
            QCOMPARE(visibleThroughPlainConnection(team, c.who), c.sees);
    }

    // A rep's save or delete of another's client finds no such client.
    team.logInAs(team.rep1);
    // The other rep's client stays hidden during the delete, so the delete fails as if the client
    // were already gone, not with a message about rights.
    const QString deleteFailure = failureOf([&] { data::deleteClient(ids.ofRep2, 0); });
    QVERIFY2(deleteFailure.contains(QLatin1String("no longer in the database")), qPrintable(deleteFailure));
    team.logInAs({});
    // Counted as the superuser: all three clients are still there.
    QCOMPARE(db.count("select count(*) from ClientDetails"), 3);

    setVisibility(team, data::ClientVisibility::Everyone);
    team.logInAs(team.rep1);
    // Switching back takes effect at once, on the program's side and on the server's.
    QCOMPARE(visibleThroughTheProgram(), all);
    if (TestDatabase::onPostgreSql())
        QCOMPARE(visibleThroughPlainConnection(team, team.rep1), all);
}

// Under the owner rule a Normal User's text matches are looked up through the server's
// function (so through the text indexes), which keeps to the rule itself, also when
// called by hand; an Administrator's stay in the table.
void ClientOwnerTest::textSearchesKeepToTheRule()
{
    TestDatabase db;
    Team team(db);
    const Clients ids = addOneEach(db, team);
    setVisibility(team, data::ClientVisibility::Own);
    // The first filter's "CM" must match "Acme" as expected, so Contains does not depend on case;
    // the second combines a Prefix on company with a Contains on client name.
    const data::SearchFilter filters[] = {
        {{{data::SearchField::Company, data::SearchMatch::Contains, {QStringLiteral("CM")}}}},
        {{{data::SearchField::Company, data::SearchMatch::Prefix, {QStringLiteral("acme")}},
          {data::SearchField::ClientName, data::SearchMatch::Contains, {QStringLiteral("%")}}}},
    };
    // Only a server has the matches function, so on a database file every login looks up text in
    // the table.
    const bool server = TestDatabase::onPostgreSql();
    const struct {
        QString who;
        QList<qint64> sees;
        data::TextLookup lookup;
    } cases[] = {
        {team.admin, {ids.ofRep1, ids.ofRep2, ids.unowned}, data::TextLookup::InTable},
        {team.rep1,
         {ids.ofRep1, ids.unowned},
         server ? data::TextLookup::ThroughVisibleMatches : data::TextLookup::InTable},
        {team.rep2,
         {ids.ofRep2, ids.unowned},
         server ? data::TextLookup::ThroughVisibleMatches : data::TextLookup::InTable},
    };
    for (const auto& c : cases) {
        team.logInAs(c.who);
        {
            data::ConnectionScope connection;
            // The lookup kind depends only on the login and the engine, not on the filter.
            QCOMPARE(data::searchTextLookup(), c.lookup);
        }
        for (const data::SearchFilter& filter : filters) {
            QList<qint64> found;
            data::ConnectionScope connection;
            data::readClientResults(connection, filter, [&](const data::ClientResultTexts& row) {
                found << QByteArray(row[data::ResultColumn::ClientId].data(), row[data::ResultColumn::ClientId].size())
                             .toLongLong();
            });
            // Whichever way the text is looked up, each person finds only the clients they may
            // see.
            QCOMPARE(found, c.sees);
            // The same clients a window at a time, sorted on the server, and counted.
            QList<qint64> windowed;
            // The window begins at zero and holds up to ten rows, enough for all three clients.
            data::readClientResultsWindow(connection, filter, {data::ResultColumn::Company, true}, std::nullopt, 0, 10,
                                          [&](const data::ClientResultTexts& row) {
                                              windowed << QByteArray(row[data::ResultColumn::ClientId].data(),
                                                                     row[data::ResultColumn::ClientId].size())
                                                              .toLongLong();
                                          });
            // All three clients share a company, so sorting the window on company leaves their
            // order among themselves open; it is sorted by id before the comparison.
            std::sort(windowed.begin(), windowed.end());
            QCOMPARE(windowed, c.sees);
            // The count must match the rows, so a pager built on it shows no empty pages for
            // hidden clients.
            QCOMPARE(data::countClientResults(connection, filter), qint64(c.sees.size()));
        }
    }
    if (!server)
        return;

    // By hand, under the rep's own login: only what a plain select would show, and only
    // on the columns the function is for.
    team.logInAs({});
    {
        QSqlDatabase plain = team.plainConnection(team.rep1);
        QSqlQuery q(plain);
        // Called under rep1's own login, outside the program, the function still leaves out rep2's
        // client.
        QVERIFY(q.exec(QStringLiteral("select ClientID from quorvendale_visible_matches('Company', 'cme') "
                                      "order by ClientID")));
        QList<qint64> matched;
        while (q.next())
            matched << q.value(0).toLongLong();
        QCOMPARE(matched, (QList<qint64>{ids.ofRep1, ids.unowned}));
        // Each argument here must make the call fail: a column the function does not serve, a
        // column of another table, and text that would widen the condition if pasted into the SQL.
        for (const char* column : {"CompanyType", "logindata.Password", "OwnerID) or (true"})
            QVERIFY(
                !q.exec(QStringLiteral("select quorvendale_visible_matches('%1', '.')").arg(QLatin1String(column))));
    }
    // The connection's `QSqlDatabase` and its query went out of scope with the braces above, so
    // the name can be removed here.
    QSqlDatabase::removeDatabase(QStringLiteral("plain-") + team.rep1);
}

// What a rep may not see of a living client they may not see of a deleted one or of
// its history either: not through the program on either engine, nor, on a server,
// through any other program under their login.
void ClientOwnerTest::deletedClientsAndHistoryFollowTheSetting()
{
    TestDatabase db;
    Team team(db);
    const Clients ids = addOneEach(db, team);
    const qint64 deletedOfRep2 = addDeletedClient(team, team.rep2);
    setVisibility(team, data::ClientVisibility::Own);

    // Ids of the deleted clients the current login can see through the program.
    const auto deletedSeen = [] {
        QList<qint64> seen;
        data::ConnectionScope connection;
        for (const data::DeletedClient& client : data::readDeletedClients(connection))
            seen << client.clientId;
        return seen;
    };
    // True when the program shows any history for the client to the current login.
    const auto hasHistory = [](qint64 clientId) {
        data::ConnectionScope connection;
        return !data::readClientHistory(connection, clientId).empty();
    };
    const auto plainCount = [&](const QString& who, const QString& sql) {
        // Starts at -1 and keeps it when the query is refused, so a refusal can never pass for a
        // count of zero.
        qint64 rows = -1;
        {
            QSqlDatabase plain = team.plainConnection(who);
            QSqlQuery q(plain);
            if (q.exec(sql) && q.next())
                rows = q.value(0).toLongLong();
            plain.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain-") + who);
        return rows;
    };
    const struct {
        QString who;
        bool seesRep2s;
    } cases[] = {{team.admin, true}, {team.rep2, true}, {team.rep1, false}};
    for (const auto& c : cases) {
        team.logInAs(c.who);
        QCOMPARE(deletedSeen(), c.seesRep2s ? QList<qint64>{deletedOfRep2} : QList<qint64>{});
        QCOMPARE(hasHistory(ids.ofRep2), c.seesRep2s);
        QCOMPARE(hasHistory(deletedOfRep2), c.seesRep2s);
        // The unowned client's history stays visible to everyone.
        QVERIFY(hasHistory(ids.unowned));
        if (!TestDatabase::onPostgreSql())
            continue;
        // Both of rep2's clients, the living one and the deleted one, go into one list for the
        // "in" clause.
        const QString rep2s = QStringLiteral("%1, %2").arg(ids.ofRep2).arg(deletedOfRep2);
        QCOMPARE(plainCount(c.who, QStringLiteral("select count(*) from DeletedClients")), c.seesRep2s ? 1 : 0);
        // Counting distinct client ids gives 2 only when the history of both of rep2's clients is
        // visible.
        QCOMPARE(plainCount(c.who, QStringLiteral("select count(distinct ClientID) from ClientHistory where ClientID "
                                                  "in (%1)")
                                       .arg(rep2s)),
                 c.seesRep2s ? 2 : 0);
    }

    // Back to everyone, everyone sees them again.
    setVisibility(team, data::ClientVisibility::Everyone);
    team.logInAs(team.rep1);
    QCOMPARE(deletedSeen(), QList<qint64>{deletedOfRep2});
    QVERIFY(hasHistory(deletedOfRep2));
}

void ClientOwnerTest::onlyAnAdministratorChangesTheSetting()
{
    TestDatabase db;
    Team team(db);
    team.logInAs(team.rep1);
    // The rep's write is refused with the message the settings editor shows.
    const QString failure = failureOf([] {
        data::ConnectionScope connection;
        data::writeClientVisibility(connection, data::ClientVisibility::Own);
    });
    QVERIFY2(failure.startsWith(QLatin1String("Only an administrator may change the team's settings.")),
             qPrintable(failure));
    data::ConnectionScope connection;
    // The refusal left the setting at its default of "everyone".
    QCOMPARE(data::readClientVisibility(connection), data::ClientVisibility::Everyone);
}

void ClientOwnerTest::reassigningMovesVisibilityAtOnce()
{
    TestDatabase db;
    Team team(db);
    const Clients ids = addOneEach(db, team);
    setVisibility(team, data::ClientVisibility::Own);

    // A rep may not give their client away.
    team.logInAs(team.rep1);
    // Refused by role before any version is checked, although the version given here is 0.
    const QString refused = failureOf([&] { data::reassignClients({{ids.ofRep1, 0}}, team.rep2Id); });
    QVERIFY2(refused.startsWith(QLatin1String("Only an administrator")), qPrintable(refused));

    team.logInAs(team.admin);
    // Each pair is a client id and the row version the caller last saw; the call returns each
    // client's version after the move, one per pair in order.
    const std::vector<qint64> versions =
        data::reassignClients({{ids.ofRep1, storedVersion(ids.ofRep1)}, {ids.unowned, 0}}, team.rep2Id);
    // Both clients were unchanged since they were added, so each moves from its first version to
    // version 1.
    QCOMPARE(versions, (std::vector<qint64>{1, 1}));
    team.logInAs(team.rep1);
    // Rep1 lost their own client and the unowned one, which now belongs to rep2, so rep1 sees
    // nothing.
    QCOMPARE(visibleThroughTheProgram(), QList<qint64>{});
    team.logInAs(team.rep2);
    QCOMPARE(visibleThroughTheProgram(), (QList<qint64>{ids.ofRep1, ids.ofRep2, ids.unowned}));
    if (TestDatabase::onPostgreSql()) {
        QCOMPARE(visibleThroughPlainConnection(team, team.rep1), QList<qint64>{});
        QCOMPARE(visibleThroughPlainConnection(team, team.rep2), (QList<qint64>{ids.ofRep1, ids.ofRep2, ids.unowned}));
    }
}

void ClientOwnerTest::reassigningAChangedClientChangesNothing()
{
    TestDatabase db;
    Team team(db);
    const Clients ids = addOneEach(db, team);
    team.logInAs(team.admin);
    // Another desk reassigned the first client after both were shown here.
    data::reassignClients({{ids.ofRep1, 0}}, team.adminId);
    try {
        // Rep2's client comes first in the list and is current, but the stale pair after it makes
        // the whole call fail.
        data::reassignClients({{ids.ofRep2, 0}, {ids.ofRep1, 0}}, std::nullopt);
        QFAIL("the stale reassignment was saved");
    } catch (const data::ClientChangedError& error) {
        QCOMPARE(error.clientId(), ids.ofRep1);
        // The error reports the version and the changer as they are stored now, so the desk can
        // tell the user who moved the client first.
        QCOMPARE(error.stored().version, qint64{1});
        QCOMPARE(error.stored().changedBy, team.admin);
    }
    team.logInAs({});
    QCOMPARE(db.count("select OwnerID from ClientDetails where ClientID = ?", {ids.ofRep1}), team.adminId);
    // Rep2's client keeps its owner: nothing of the failed call was saved, not even the pair
    // before the stale one.
    QCOMPARE(db.count("select OwnerID from ClientDetails where ClientID = ?", {ids.ofRep2}), team.rep2Id);
}

void ClientOwnerTest::repCannotTouchAnotherRepsClientByAnyStatement_data()
{
    QTest::addColumn<QString>("statement");
    // True means the server must reject the statement; false means it runs but changes no row the
    // rep may not see.
    QTest::addColumn<bool>("refused"); // an error; otherwise no row is touched
    // %1: rep2's client, %2: rep1's own, %3: the unowned one; %4: rep2's account, %5: rep1's.
    QTest::newRow("update another's") << "update ClientDetails set Comments = 'mine now' where ClientID = %1" << false;
    QTest::newRow("delete another's") << "delete from ClientDetails where ClientID = %1" << false;
    QTest::newRow("take another's") << "update ClientDetails set OwnerID = %5 where ClientID = %1" << false;
    // A rep may not add a client owned by another rep.
    QTest::newRow("insert as another") << "insert into ClientDetails (ClientName, OwnerID) values ('x', %4)" << true;
    QTest::newRow("give own away") << "update ClientDetails set OwnerID = %4 where ClientID = %2" << true;
    // Claiming the unowned client is refused, although the rep may see it.
    QTest::newRow("claim the unowned") << "update ClientDetails set OwnerID = %5 where ClientID = %3" << true;
    QTest::newRow("switch the setting") << "update TeamSettings set Value = 'everyone'" << false;
    // %6: a client of rep2's that rep2 deleted.
    QTest::newRow("purge another's deleted") << "delete from DeletedClients where ClientID = %6" << false;
    QTest::newRow("restore another's deleted") << "update DeletedClients set OwnerID = %5 where ClientID = %6" << false;
    // Deleting history is rejected outright, not just filtered down to rows the rep can see.
    QTest::newRow("erase history") << "delete from ClientHistory" << true;
    QTest::newRow("forge history") << "insert into ClientHistory (ClientID, ColumnName) values (%1, 'Email')" << true;
    // The purge function, given a cutoff far in the future, must leave every row in place, which
    // the table snapshot confirms.
    QTest::newRow("purge everything now") << "select quorvendale_purge_deleted('9999-12-31T00:00:00Z')" << false;
    // The administrators' role sees everything: no way into it but an administrator's.
    QTest::newRow("join the administrators") << "grant quorvendale_desk_admin to current_user" << true;
    QTest::newRow("act as the administrators") << "set role quorvendale_desk_admin" << true;
    QTest::newRow("promote oneself") << "update logindata set Usertype = 'Administrator' where UserId = %5" << false;
}

void ClientOwnerTest::repCannotTouchAnotherRepsClientByAnyStatement()
{
    // A database file has no logins, so this test runs only on a server.
    if (!TestDatabase::onPostgreSql())
        QSKIP("a database file cannot defend itself against whoever holds it");
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    TestDatabase db;
    Team team(db);
    const Clients ids = addOneEach(db, team);
    const qint64 deletedOfRep2 = addDeletedClient(team, team.rep2);
    setVisibility(team, data::ClientVisibility::Own);
    team.logInAs({});
    // One string sums up everything a rep could alter: each client's id, owner and comments, the
    // number of history rows, and each deleted client's id and owner. Any change shows up as a
    // difference.
    const auto everything = [&] {
        return db
            .query("select string_agg(ClientID || ':' || coalesce(OwnerID, 0) || ':' || coalesce(Comments, ''), "
                   "',' order by ClientID) || '|' || (select count(*) from ClientHistory) || '|' || "
                   "(select string_agg(ClientID || ':' || coalesce(OwnerID, 0), ',') from DeletedClients) "
                   "from ClientDetails")
            .field(0)
            .toString();
    };
    const QString before = everything();

    QString sql = statement;
    const qint64 values[] = {ids.ofRep2, ids.ofRep1, ids.unowned, team.rep2Id, team.rep1Id, deletedOfRep2};
    // Placeholders are replaced from %1 to %6; there is no %10 or higher, so replacing %1 cannot
    // eat the first digit of a larger placeholder.
    for (int i = 0; i < 6; ++i)
        sql.replace(QStringLiteral("%") + QString::number(i + 1), QString::number(values[i]));
    {
        QSqlDatabase plain = team.plainConnection(team.rep1);
        QSqlQuery q(plain);
        const bool ran = q.exec(sql);
        // Whether the statement failed must agree with the `refused` column of the row.
        QCOMPARE(!ran, refused);
        // A function's one row of answer is no row touched: the tables below tell.
        if (ran && !sql.startsWith(QLatin1String("select")))
            QCOMPARE(q.numRowsAffected(), 0);
        plain.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain-") + team.rep1);
    QCOMPARE(everything(), before);
    data::ConnectionScope connection;
    // The setting is read again through the program: the "switch the setting" row must have left
    // it at "own".
    QCOMPARE(data::readClientVisibility(connection), data::ClientVisibility::Own);
}

void ClientOwnerTest::upgradeKeepsEveryClientVisible()
{
    TestDatabase db;
    Team team(db);
    // Clients of a database of the version before owners, as it was left.
    team.logInAs({});
    // Clients added by the fixture directly, as the superuser, so neither has an owner once the
    // column is dropped.
    const qint64 first = db.addClient(QStringLiteral("Old one"), QStringLiteral("Initech"));
    const qint64 second = db.addClient(QStringLiteral("Old two"), QStringLiteral("Globex"));
    const QString name = QStringLiteral("owner-test-downgrade");
    {
        // The program's connection is discarded, so it holds no session on the tables being
        // altered.
        data::discardConnection();
        QSqlDatabase direct = db.separateConnection(name);
        QSqlQuery q(direct);
        // These statements remove the owner column, its index and the settings table, and set the
        // recorded schema version back to 4. On a server the drop of the column is a cascade,
        // which also removes whatever on the server depends on that column.
        QStringList statements{QStringLiteral("drop index ix_client_owner"),
                               QStringLiteral("alter table ClientDetails drop column OwnerID%1")
                                   .arg(TestDatabase::onPostgreSql() ? QStringLiteral(" cascade") : QString()),
                               QStringLiteral("drop table TeamSettings"),
                               QStringLiteral("update SchemaVersion set Version = 4")};
        // Prepended, so the function is dropped before the column it depends on.
        if (TestDatabase::onPostgreSql())
            statements.prepend(QStringLiteral("drop function quorvendale_apply_visibility() cascade"));
        // The history's triggers, of a later version, name every column of the table.
        for (const char* trigger : {"quorvendale_history_added", "quorvendale_history_changed"}) {
            // Each trigger is also prepended, so the triggers go before the function and the
            // column; the server form of the drop names the table.
            statements.prepend(QStringLiteral("drop trigger if exists %1%2")
                                   .arg(QLatin1String(trigger), TestDatabase::onPostgreSql()
                                                                    ? QStringLiteral(" on ClientDetails")
                                                                    : QString()));
        }
        for (const QString& statement : statements)
            QVERIFY2(q.exec(statement), qPrintable(statement + q.lastError().text()));
        // The program's own check on opening it (on a server, the owner's tool's).
        data::checkOnFirstOpen(
            direct, data::Dialect(TestDatabase::onPostgreSql() ? data::Engine::PostgreSQL : data::Engine::SQLite));
        // ... which gives the desks their rights on the tables it added.
        if (TestDatabase::onPostgreSql())
            grantDeskRole(direct, QString::fromLatin1(kDefaultDeskRole));
        direct.close();
    }
    QSqlDatabase::removeDatabase(name);

    // The upgrade added the column back without assigning owners, so both old clients stay
    // unowned.
    QCOMPARE(db.count("select max(Version) from SchemaVersion"), qint64{data::schema::kCurrentVersion});
    QCOMPARE(db.count("select count(*) from ClientDetails where OwnerID is null"), 2);
    if (TestDatabase::onPostgreSql())
        QCOMPARE(db.count("select count(*) from pg_class where oid = 'clientdetails'::regclass and relrowsecurity"), 0);
    for (const QString& who : {team.rep1, team.rep2}) {
        team.logInAs(who);
        // Both reps see both old clients, because unowned clients are visible under either
        // setting.
        QCOMPARE(visibleThroughTheProgram(), (QList<qint64>{first, second}));
        data::ConnectionScope connection;
        QCOMPARE(data::readClientVisibility(connection), data::ClientVisibility::Everyone);
    }
}

// A server of the version before the owner rules read the account with the search.
void ClientOwnerTest::upgradeFromAccountFunctionsKeepsTheRule()
{
    if (!TestDatabase::onPostgreSql())
        QSKIP("the owner rules of a database file are the program's own, not the database's");
    TestDatabase db;
    Team team(db);
    const Clients ids = addOneEach(db, team);
    const qint64 deletedOfRep2 = addDeletedClient(team, team.rep2);
    setVisibility(team, data::ClientVisibility::Own);
    team.logInAs({});
    const QString name = QStringLiteral("owner-test-version-10");
    {
        data::discardConnection();
        QSqlDatabase direct = db.separateConnection(name);
        QSqlQuery q(direct);
        // The condition the older version used: it calls the account-id function instead of
        // reading the account along with the search.
        const QString rule = QStringLiteral("((SELECT quorvendale_is_admin()) OR OwnerID IS NULL OR "
                                            "OwnerID = (SELECT quorvendale_account_id()))");
        // Both policies are rebuilt with the old condition, and the schema version is set to 10,
        // so the check on first open has something to upgrade.
        for (const QString& statement :
             {QStringLiteral("drop policy client_owner on ClientDetails"),
              QStringLiteral("create policy client_owner on ClientDetails using %1 with check %1").arg(rule),
              QStringLiteral("drop policy deleted_client_owner on DeletedClients"),
              QStringLiteral("create policy deleted_client_owner on DeletedClients using %1 with check %1").arg(rule),
              QStringLiteral("update SchemaVersion set Version = 10")})
            QVERIFY2(q.exec(statement), qPrintable(statement + q.lastError().text()));
        data::checkOnFirstOpen(direct, data::Dialect(data::Engine::PostgreSQL));
        direct.close();
    }
    QSqlDatabase::removeDatabase(name);

    QCOMPARE(db.count("select max(Version) from SchemaVersion"), qint64{data::schema::kCurrentVersion});
    // No policy still calls the account-id function, neither in its read condition nor in its
    // write condition.
    QCOMPARE(db.count("select count(*) from pg_policies where qual like '%quorvendale_account_id%' or "
                      "with_check like '%quorvendale_account_id%'"),
             0);
    const struct {
        QString who;
        QList<qint64> sees;
        qint64 deletedSeen;
    } cases[] = {
        {team.admin, {ids.ofRep1, ids.ofRep2, ids.unowned}, 1},
        {team.rep1, {ids.ofRep1, ids.unowned}, 0},
        {team.rep2, {ids.ofRep2, ids.unowned}, 1},
    };
    for (const auto& c : cases) {
        QCOMPARE(visibleThroughPlainConnection(team, c.who), c.sees);
        QSqlDatabase plain = team.plainConnection(c.who);
        QSqlQuery q(plain);
        QVERIFY(q.exec(QStringLiteral("select count(*) from DeletedClients where ClientID = %1").arg(deletedOfRep2)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), c.deletedSeen);
        // The query is finished and the connection closed before the name is removed, so Qt finds
        // nothing of it in use.
        q.finish();
        plain.close();
        QSqlDatabase::removeDatabase(QStringLiteral("plain-") + c.who);
    }
}

void ClientOwnerTest::administratorsRoleFollowsTheAccount_data()
{
    // Each row is a way to take the administrator's type off their account: demoting it, renaming
    // it, or deleting it.
    QTest::addColumn<QString>("change"); // %1: the administrator's user name
    QTest::newRow("demoted") << "update logindata set Usertype = 'Normal User' where Username = '%1'";
    QTest::newRow("renamed") << "update logindata set Username = '%1_old' where Username = '%1'";
    QTest::newRow("removed") << "delete from logindata where Username = '%1'";
}

// An administrator whose login is in the administrators' role sees every client by
// that role's own policy, under which the server plans their searches as without row
// security; whatever takes their account's type away takes the role away at once.
void ClientOwnerTest::administratorsRoleFollowsTheAccount()
{
    // Only a server has roles, so this test runs only on PostgreSQL.
    if (!TestDatabase::onPostgreSql())
        QSKIP("only a server has roles");
    QFETCH(QString, change);
    TestDatabase db;
    Team team(db);
    const Clients ids = addOneEach(db, team);
    setVisibility(team, data::ClientVisibility::Own);
    team.logInAs({});
    // The account was made before its login here; touching its type grants the role.
    db.execute(QStringLiteral("update logindata set Usertype = 'Administrator' where Username = ?"), {team.admin});
    // True when the administrator's login is a direct member of the administrators' role.
    const auto isMember = [&] {
        return db.count("select count(*) from pg_auth_members a join pg_roles r on r.oid = a.roleid join pg_roles m "
                        "on m.oid = a.member where r.rolname = 'quorvendale_desk_admin' and m.rolname = ?",
                        {team.admin}) == 1;
    };
    // Returns the server's plan for a regular-expression search as that login, without cost
    // figures.
    const auto plan = [&](const QString& who) {
        QString text;
        {
            QSqlDatabase plain = team.plainConnection(who);
            QSqlQuery q(plain);
            if (!q.exec(QStringLiteral("explain (costs off) select ClientID from ClientDetails where Comments ~ 'x'")))
                throw std::runtime_error(q.lastError().text().toStdString());
            while (q.next())
                text += q.value(0).toString() + u'\n';
            plain.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain-") + who);
        return text;
    };
    QVERIFY(isMember());
    QCOMPARE(visibleThroughPlainConnection(team, team.admin), (QList<qint64>{ids.ofRep1, ids.ofRep2, ids.unowned}));
    const QString adminPlan = plan(team.admin);
    // The administrator's plan has no owner condition, so their searches are planned as if row
    // security were off.
    QVERIFY2(!adminPlan.contains(QLatin1String("ownerid"), Qt::CaseInsensitive), qPrintable(adminPlan));
    const QString repPlan = plan(team.rep1);
    // A rep's plan filters on the owner, which shows the rule takes part in their search.
    QVERIFY2(repPlan.contains(QLatin1String("ownerid"), Qt::CaseInsensitive), qPrintable(repPlan));

    // A statement the administrator's session prepared before keeps to the change too.
    QList<qint64> seenByPrepared;
    {
        QSqlDatabase plain = team.plainConnection(team.admin);
        QSqlQuery prepared(plain);
        QVERIFY(prepared.prepare(QStringLiteral("select ClientID from ClientDetails where ClientID > ? "
                                                "order by ClientID")));
        prepared.addBindValue(0);
        // Run once before the change, so the server already has this statement prepared for the
        // session.
        QVERIFY(prepared.exec());
        // The change is made through the fixture, in a separate session from the prepared
        // statement's.
        db.execute(change.arg(team.admin));
        prepared.addBindValue(0);
        // The same prepared statement must obey the new state, not a plan from before the change.
        QVERIFY2(prepared.exec(), qPrintable(prepared.lastError().text()));
        while (prepared.next())
            seenByPrepared << prepared.value(0).toLongLong();
        prepared.finish();
        plain.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain-") + team.admin);
    // With the role gone, the former administrator sees only the unowned client, since they own
    // none of the three.
    QCOMPARE(seenByPrepared, QList<qint64>{ids.unowned});
    QVERIFY(!isMember());
    QCOMPARE(visibleThroughPlainConnection(team, team.admin), QList<qint64>{ids.unowned});
}

// Runs the test object without a GUI application; the moc include below supplies the meta-object
// code that `Q_OBJECT` requires in a class defined in a source file.
QTEST_GUILESS_MAIN(ClientOwnerTest)
#include "test_client_owner.moc"
