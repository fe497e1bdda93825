/*
 * Builds single-user SQLite files, either with the first program's own tables or with the current
 * schema from the build tool, and fills them with rows whose identifiers have gaps. It then copies
 * them onto a PostgreSQL test database through buildDatabase with copyFrom set. makeFile writes
 * the file and copyOnto runs the copy. Each test reads the server back through TestDatabase,
 * checking that identifiers, text and NULLs survive, that numbering continues after the highest
 * copied identifier, and that a refused copy leaves the target as it was.
 */
#include "DatabaseBuilder.h"
#include "data/accounts/AccountTable.h"
#include "data/accounts/PasswordHash.h"
#include "data/clients/NewClient.h"
#include "data/engine/Connection.h"
#include "data/lists/CityTable.h"
#include "data/lists/StatusTable.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Moving a single-user database file onto a team server: every row with its
// identifiers, the server numbering on after them, and nothing changed when the copy
// is refused.

namespace {

// Client comments with CRLF line ends, a percent sign, backslashes and non-ASCII letters, so any
// reformatting or encoding loss on the way shows up in the exact comparison later.
const QString kLog = QStringLiteral("CLIENT ADDED BY :admin\r\nDATE :  05 Mar 2007    TIME :  10:15:00 AM\r\n"
                                    "Wants 50% off, path C:\\Offers\\2007_03; see ünïcödé → 東京\r\n");

// The tables as the first program made them: no version record, no unique names.
QStringList versionOneTables()
{
    const QString id = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    return {
        QStringLiteral("CREATE TABLE Country (CountryID %1, CountryName VARCHAR(255) NOT NULL)").arg(id),
        QStringLiteral("CREATE TABLE City (CityID %1, CityName VARCHAR(255), CountryID INTEGER NOT NULL)").arg(id),
        QStringLiteral("CREATE TABLE Status (StatusID %1, Status VARCHAR(255))").arg(id),
        QStringLiteral("CREATE TABLE logindata (UserId %1, Username VARCHAR(255), Password VARCHAR(255), "
                       "Usertype VARCHAR(255))")
            .arg(id),
        QStringLiteral("CREATE TABLE ClientDetails (ClientID %1, Slno INTEGER, ClientName TEXT, Company TEXT, "
                       "Designation TEXT, Email TEXT, Phone TEXT, CompanyType TEXT, CompanySize TEXT, "
                       "CompanyDescription TEXT, Comments TEXT, StatusID INTEGER, City INTEGER, FollowUpOn DATE, "
                       "FollowUpTime TIME, LastModifiedOn DATE, DemoScheduledon DATE, DemoGivenOn DATE, "
                       "ProposalSentOn DATE)")
            .arg(id),
    };
}

// Rows with gaps in their identifiers, as years of adding and deleting leave them.
void addRows(QSqlDatabase& file, const QString& followUpOn)
{
    // Each pair is a statement and its positional values. Identifiers are given explicitly so the
    // gaps reach the server: the highest City is 342, Status 9, UserId 6 and ClientID 4000, which
    // is why the rows added later expect 343, 10, 7 and 4001.
    const std::pair<QString, QVariantList> rows[] = {
        {QStringLiteral("insert into Country (CountryID, CountryName) values (?, ?)"), {1, QStringLiteral("India")}},
        {QStringLiteral("insert into Country (CountryID, CountryName) values (?, ?)"), {7, QStringLiteral("Schweiz")}},
        {QStringLiteral("insert into City (CityID, CityName, CountryID) values (?, ?, ?)"),
         {20, QStringLiteral("Bangalore"), 1}},
        {QStringLiteral("insert into City (CityID, CityName, CountryID) values (?, ?, ?)"),
         {342, QStringLiteral("Zürich"), 7}},
        {QStringLiteral("insert into Status (StatusID, Status) values (?, ?)"), {1, QStringLiteral("New Lead")}},
        {QStringLiteral("insert into Status (StatusID, Status) values (?, ?)"), {9, QStringLiteral("Démo donnée")}},
        {QStringLiteral("insert into logindata (UserId, Username, Password, Usertype) values (?, ?, ?, ?)"),
         {1, QStringLiteral("admin"), data::hashPassword(QStringLiteral("admin pass 1")),
          QStringLiteral("Administrator")}},
        {QStringLiteral("insert into logindata (UserId, Username, Password, Usertype) values (?, ?, ?, ?)"),
         {5, QStringLiteral("Øyvind"), data::hashPassword(QStringLiteral("øy pass 5")), QStringLiteral("Normal User")}},
        // A password kept as typed, from before they were hashed: it never logs anyone in.
        {QStringLiteral("insert into logindata (UserId, Username, Password, Usertype) values (?, ?, ?, ?)"),
         {6, QStringLiteral("legacy"), QStringLiteral("secret6"), QStringLiteral("Normal User")}},
        {QStringLiteral("insert into ClientDetails (ClientID, ClientName, Company, Comments, StatusID, City, "
                        "FollowUpOn, FollowUpTime) values (?, ?, ?, ?, ?, ?, ?, ?)"),
         {3, QStringLiteral("Jürgen Łódź"), QStringLiteral("東京 Trading"), kLog, 9, 342, followUpOn,
          QStringLiteral("11:30:00")}},
        {QStringLiteral("insert into ClientDetails (ClientID, ClientName, Company, Comments, StatusID, City) "
                        "values (?, ?, ?, ?, ?, ?)"),
         {4000, QStringLiteral("Asha Rao"), QStringLiteral("Acme"), QString(), 1, 20}},
    };
    // A fresh query per statement carries no binding over from the previous row. Any failed insert
    // stops the whole run, since every later comparison assumes all rows are there.
    for (const auto& [sql, values] : rows) {
        QSqlQuery q(file);
        q.prepare(sql);
        for (const QVariant& value : values)
            q.addBindValue(value);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
}

// A single-user database file of the given version holding the rows above.
QString makeFile(const QTemporaryDir& folder, int version, const QString& followUpOn = QStringLiteral("2007-03-05"))
{
    // Counts files across calls so each path is new within the one folder the test object keeps;
    // for example, the first call with version 1 gives a name ending in "-1-v1.mdb".
    static int made = 0;
    const QString path = folder.filePath(QStringLiteral("Quorvendale-%1-v%2.mdb").arg(++made).arg(version));
    // A current-version file starts as a full database from the build tool, without seed rows; a
    // version 1 file starts empty and gets its tables in the block below.
    if (version == data::schema::kCurrentVersion) {
        BuildOptions build;
        build.databaseFile = path;
        build.sourceDir = QStringLiteral(QV_SOURCE_DIR "/db");
        build.adminPassword = QStringLiteral("unused");
        build.withSeedRows = false;
        if (const QString failure = buildDatabase(build).failure; !failure.isEmpty())
            qFatal("%s", qPrintable(failure));
    }
    const QString name = QStringLiteral("copy-test-file");
    {
        // The handle lives only inside this block, so it is gone before removeDatabase, which Qt
        // needs so that no object still uses the connection being removed.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        file.setDatabaseName(path);
        file.open();
        QSqlQuery q(file);
        if (version == 1) {
            for (const QString& statement : versionOneTables())
                q.exec(statement);
        } else {
            // Clears any accounts the build made so the fixed UserIds 1, 5 and 6 inserted next do
            // not clash.
            q.exec(QStringLiteral("delete from logindata"));
        }
        addRows(file, followUpOn);
        file.close();
    }
    QSqlDatabase::removeDatabase(name);
    return path;
}

// Asks the build tool to copy the file onto the test server's database. The outcome holds a
// failure text, empty on success, and the copied summary, which the tests expect only when the
// copy went through.
BuildOutcome copyOnto(const TestDatabase& db, const QString& file)
{
    BuildOptions copy;
    copy.connectionString = db.serverAddress();
    copy.copyFrom = file;
    copy.sourceDir = QStringLiteral(QV_SOURCE_DIR "/db");
    return buildDatabase(copy);
}

} // namespace

class CopyToServerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void everyRowKeepsItsIdentifierAndText_data();
    void everyRowKeepsItsIdentifierAndText();
    void databaseWithDataOfItsOwnIsRefusedUnchanged();
    void valueTheServerCannotHoldChangesNothing();

private:
    QTemporaryDir m_folder;
};

// Runs before each test function, so every one is skipped when the suite runs on SQLite.
void CopyToServerTest::init()
{
    if (!TestDatabase::onPostgreSql())
        QSKIP("copies onto the suite's PostgreSQL server");
}

// Two ways into the server: a version 1 file into a database whose tables were not made, and a
// current-version file into a database the tool already made.
void CopyToServerTest::everyRowKeepsItsIdentifierAndText_data()
{
    QTest::addColumn<int>("fileVersion");
    QTest::addColumn<bool>("targetMadeByTool");
    QTest::newRow("version 1 file into an empty database") << 1 << false;
    QTest::newRow("current file into a freshly made database") << data::schema::kCurrentVersion << true;
}

void CopyToServerTest::everyRowKeepsItsIdentifierAndText()
{
    QFETCH(int, fileVersion);
    QFETCH(bool, targetMadeByTool);
    TestDatabase db({.createFile = targetMadeByTool});
    const BuildOutcome outcome = copyOnto(db, makeFile(m_folder, fileVersion));
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
    QVERIFY(outcome.copied);
    // Only the account stored with a typed password is reported, because it could not be carried
    // over as a hash.
    QCOMPARE(outcome.copied->accountsWithoutPassword, QStringList{QStringLiteral("legacy")});
    QCOMPARE(db.schemaVersion(), data::schema::kCurrentVersion);

    // Only the file's rows: the seed rows and first account of a fresh database are gone.
    QCOMPARE(db.count("select count(*) from City"), 2);
    // Three accounts, UserIds 1, 5 and 6; an account left from the fresh database would make four.
    QCOMPARE(db.count("select count(*) from logindata"), 3);
    const data::RecordSet client =
        db.query("select ClientName, Company, Comments, StatusID, City, FollowUpOn, FollowUpTime from ClientDetails "
                 "where ClientID = ?",
                 {3});
    QCOMPARE(client.text("ClientName"), QStringLiteral("Jürgen Łódź"));
    QCOMPARE(client.text("Company"), QStringLiteral("東京 Trading"));
    QCOMPARE(client.text("Comments"), kLog);
    QCOMPARE(client.field("StatusID").toInt(), 9);
    QCOMPARE(client.field("City").toInt(), 342);
    QCOMPARE(client.text("FollowUpOn"), QStringLiteral("2007-03-05"));
    // Only hours and minutes are compared, so the server's text form of a time, with or without
    // seconds, does not matter.
    QCOMPARE(client.text("FollowUpTime").left(5), QStringLiteral("11:30"));
    // A null QString bound in the file must stay NULL on the server rather than become empty text.
    QVERIFY(db.query("select Comments from ClientDetails where ClientID = ?", {4000}).field("Comments").isNull());
    QCOMPARE(db.query("select CityName from City where CityID = ?", {342}).text("CityName"), QStringLiteral("Zürich"));
    QCOMPARE(db.query("select Status from Status where StatusID = ?", {9}).text("Status"),
             QStringLiteral("Démo donnée"));
    // The hash is copied as stored, so the account's original password still verifies against it.
    QVERIFY(data::verifyPassword(db.query("select Password from logindata where UserId = ?", {5}).text("Password"),
                                 QStringLiteral("øy pass 5")));
    QVERIFY(db.query("select Password from logindata where UserId = ?", {6}).field("Password").isNull());

    // The program adds rows through its usual functions; each is numbered after the copied ones.
    {
        data::ConnectionScope connection;
        // Each expected number is one past the highest copied identifier: City 342 gives 343,
        // Status 9 gives 10, UserId 6 gives 7.
        QCOMPARE(data::addCity(connection, 7, QStringLiteral("Genève")), 343);
        QCOMPARE(data::addStatus(connection, QStringLiteral("Gewonnen")), 10);
        QCOMPARE(data::addAccount(connection, QStringLiteral("neu"), QStringLiteral("neu pass 7"),
                                  QStringLiteral("Normal User")),
                 7);
    }
    data::NewClient added;
    added.clientName = QStringLiteral("Chen Wei");
    added.company = QStringLiteral("Globex");
    added.statusId = 10;
    added.cityId = 343;
    // ClientID 4000 was the highest copied, so the new client gets 4001; it refers to the status
    // and city just added.
    QCOMPARE(data::addClient(added), 4001);
    // The copied names stay guarded against a second one alike.
    QVERIFY_THROWS_EXCEPTION(data::DbError, db.execute("insert into City (CityName, CountryID) values (?, ?)",
                                                       {QStringLiteral("ZüRICH"), 7}));
}

void CopyToServerTest::databaseWithDataOfItsOwnIsRefusedUnchanged()
{
    // The default test database already has its tables and rows, and one client of its own is
    // added to them.
    TestDatabase db;
    const qint64 ownClient = db.addClient(QStringLiteral("Already Here"), QStringLiteral("Initech"));
    const BuildOutcome outcome = copyOnto(db, makeFile(m_folder, 1));
    QVERIFY(outcome.failure.contains(QStringLiteral("already holds data of its own (clients: 1")));
    QVERIFY(!outcome.copied);
    QCOMPARE(db.count("select count(*) from ClientDetails"), 1);
    QCOMPARE(db.query("select ClientName from ClientDetails where ClientID = ?", {ownClient}).text("ClientName"),
             QStringLiteral("Already Here"));
    // CityID 20 is expected even though the copy was refused, so it is the database's own row.
    // CityID 342 exists only in the file, and its absence shows that nothing was copied.
    QCOMPARE(db.query("select CityName from City where CityID = ?", {20}).text("CityName"),
             QStringLiteral("Bangalore"));
    QCOMPARE(db.count("select count(*) from City where CityID = ?", {342}), 0);
}

void CopyToServerTest::valueTheServerCannotHoldChangesNothing()
{
    TestDatabase db({.createFile = false});
    // The first program stored dates as typed; the server takes only real dates.
    const BuildOutcome outcome = copyOnto(db, makeFile(m_folder, 1, QStringLiteral("31/02/2007")));
    // The failure must name the table and the row's identifier so the bad value can be found in
    // the file.
    QVERIFY2(outcome.failure.contains(QStringLiteral("ClientDetails with ClientID 3")), qPrintable(outcome.failure));
    QVERIFY2(outcome.failure.contains(QStringLiteral("\"31/02/2007\" is not a date")), qPrintable(outcome.failure));
    // One transaction: not even the tables were made.
    QCOMPARE(db.schemaVersion(), 0);
}

QTEST_GUILESS_MAIN(CopyToServerTest)
#include "test_copy_to_server.moc"
