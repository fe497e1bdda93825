/*
 * Tests that the program's schema is created at the current version, that older layouts are
 * upgraded in place, that databases it cannot use are refused, and that the database enforces the
 * rules on names and text lengths. Most tests start from an empty TestDatabase, build an older
 * layout with runDirect on a separate connection, and then open it through the program's own path
 * in openFailure. They then check the stored version, the kept rows, the upgrade notes and the
 * messages. On SQLite an empty file is created first so the older tables have a file to go into.
 * Tests that change a database the program already opened call configureConnection({}) before
 * opening it again.
 */
#include "data/clients/ClientImport.h"
#include "data/clients/ClientResults.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "data/engine/WriteErrors.h"
#include "data/lists/StatusTable.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"
#include "data/schema/UpgradeNotes.h"
#include "support/TestDatabase.h"
#include "support/VersionOneTables.h"

#include <QSqlQuery>
#include <QTest>
#include <chrono>
#include <future>
#include <thread>

namespace {

// Picks the SQL dialect of the engine the tests run against, so older tables and index statements
// are written in that engine's SQL.
data::Dialect testDialect()
{
    return data::Dialect(TestDatabase::onPostgreSql() ? data::Engine::PostgreSQL : data::Engine::SQLite);
}

// Runs statements on a connection of the test's own, outside the program's checks.
void runDirect(const TestDatabase& db, const QStringList& statements)
{
    // A fixed connection name lets removeDatabase drop it at the end. The inner block ends the
    // QSqlDatabase handle first, because Qt warns when a connection is removed while a handle to
    // it is still alive.
    const QString name = QStringLiteral("schema-test-direct");
    {
        QSqlDatabase direct = db.separateConnection(name);
        for (const QString& statement : statements) {
            QSqlQuery q(direct);
            // The first statement that fails ends the test, with that statement as the message,
            // and no later statement is run.
            if (!q.exec(statement))
                QFAIL(qPrintable(statement));
        }
        direct.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The message the program's first open gives, or empty when it opened.
QString openFailure()
{
    // Constructing the scope runs the program's whole open, including any upgrade, and the scope
    // closes again at once. Only DbError is turned into a message; any other exception passes
    // through to QTest.
    try {
        data::ConnectionScope connection;
    } catch (const data::DbError& error) {
        // What the user reads: the program's explanation, then the detail.
        return data::failureMessage(error.failure()) + u'\n' + error.message();
    }
    return {};
}

} // namespace

// QTest runs each slot in turn, and each slot ending in _data supplies the rows for the slot of
// the same name.
class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    void newDatabaseHasTheCurrentVersion();
    void versionOneUpgradesInPlaceKeepingRows();
    void upgradeNumbersRepeatedNamesApart_data();
    void upgradeNumbersRepeatedNamesApart();
    void secondOpenerWaitsForTheFirstUpgrade();
    void versionTenGetsTheLighterTextIndexAndServerOrders();
    void newerVersionIsRefusedUnchanged();
    void emptyDatabaseIsRefused();
    void duplicateNamesAreRefusedByTheDatabase_data();
    void duplicateNamesAreRefusedByTheDatabase();
    void tooLongTextIsRefusedBeforeWriting_data();
    void tooLongTextIsRefusedBeforeWriting();
};

void SchemaTest::newDatabaseHasTheCurrentVersion()
{
    TestDatabase db;
    // A fresh database must have exactly one version row, and that row must hold the current
    // version.
    QCOMPARE(db.schemaVersion(), data::schema::kCurrentVersion);
    QCOMPARE(db.count("select count(*) from SchemaVersion"), 1);
}

void SchemaTest::versionOneUpgradesInPlaceKeepingRows()
{
    // With no file created, the database starts without the program's tables. On SQLite, opening
    // the file for writing makes it exist but leaves it empty.
    TestDatabase db({.createFile = false});
    if (!TestDatabase::onPostgreSql()) {
        QFile file(db.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    runDirect(db, versionOneTables(testDialect()));
    // This is checked before the program touches the database, so the upgrade really starts from
    // version 1.
    QCOMPARE(db.schemaVersion(), 1);

    // The first program open must succeed, and that open is what upgrades the database in place.
    QCOMPARE(openFailure(), QString());
    QCOMPARE(db.schemaVersion(), data::schema::kCurrentVersion);
    const data::RecordSet kept =
        db.query("select ClientName, RowVersion, ChangedBy from ClientDetails where Company = ?", {"Acme"});
    QCOMPARE(kept.text("ClientName"), QStringLiteral("Asha"));
    // Kept rows start unchanged, by nobody known.
    QCOMPARE(kept.field("RowVersion").toInt(), 0);
    QVERIFY(kept.isNull("ChangedBy"));
    // New rows number on from the kept ones.
    QCOMPARE(db.addClient("Ravi", "Globex"), 2);
    {
        // Kept rows and new ones are found through the indexes the upgrade added: a
        // "contains" search and the likely-duplicate lookup.
        data::ConnectionScope connection;
        QStringList found;
        // The typed text is uppercase, so this search also shows that the search ignores letter
        // case on rows kept from the old layout.
        const data::SearchFilter filter{{{data::SearchField::ClientName, data::SearchMatch::Contains, {"SHA"}}}};
        data::readClientResults(connection, filter, [&](const data::ClientResultTexts& row) {
            found << QString::fromUtf8(row[data::ResultColumn::ClientName].toByteArray());
        });
        QCOMPARE(found, QStringList{"Asha"});
        // The company is given with a trailing blank and the name with a blank inside. The kept
        // client is still the one candidate, so the lookup compares past case and those blanks.
        const auto candidates = data::findDuplicateCandidates(connection, {}, {}, "ACME ", "As ha");
        QCOMPARE(candidates.size(), std::size_t{1});
        QCOMPARE(candidates.front().clientName, QStringLiteral("Asha"));
        // A client added after the upgrade is found by the same lookup.
        QCOMPARE(data::findDuplicateCandidates(connection, {}, {}, "Globex", "Ravi").size(), std::size_t{1});
    }
    // The upgraded database guards names as a new one does.
    QVERIFY_THROWS_EXCEPTION(data::DbError,
                             db.execute("insert into City (CityName, CountryID) values (?, ?)", {"DELHI", 1}));
    // A second open finds nothing left to do.
    data::configureConnection({});
    QCOMPARE(openFailure(), QString());
    // Still one version row, so the second open neither upgraded again nor added a row.
    QCOMPARE(db.count("select count(*) from SchemaVersion"), 1);
}

// Each row appends statements to the version-one tables. By its expected result, each row repeats
// a name those tables already hold. The row then gives a query for the row that should be renamed,
// the name it should end with, and how many upgrade notes the open should leave.
void SchemaTest::upgradeNumbersRepeatedNamesApart_data()
{
    QTest::addColumn<QStringList>("older");
    QTest::addColumn<QString>("renamedRow");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("notes");
    const QString longName(255, u'x');
    const auto status = [](const QString& name) {
        return QStringLiteral("INSERT INTO Status (Status) VALUES ('%1')").arg(name);
    };
    const QString secondStatus = QStringLiteral("select Status from Status where StatusID = 2");
    QTest::newRow("city, other letter case")
        << QStringList{"INSERT INTO City (CityName, CountryID) VALUES ('DELHI', 1)"}
        << "select CityName from City where CityID = 2"
        << "DELHI (2)" << 1;
    // The same city name in another country is not a clash, so the city keeps its name and no note
    // is left.
    QTest::newRow("same city, other country")
        << QStringList{"INSERT INTO Country (CountryName) VALUES ('Nepal')",
                       "INSERT INTO City (CityName, CountryID) VALUES ('Delhi', 2)"}
        << "select CityName from City where CityID = 2"
        << "Delhi" << 0;
    QTest::newRow("status") << QStringList{status("New Lead")} << secondStatus << "New Lead (2)" << 1;
    // The numbered name "(2)" is already taken by status 2, so the repeat at status 3 moves on to
    // "(3)".
    QTest::newRow("status, its numbered name taken")
        << QStringList{status("New Lead (2)"), status("New Lead")} << "select Status from Status where StatusID = 3"
        << "New Lead (3)" << 1;
    // Two repeats: status 2 becomes "(2)" and status 3 becomes "(3)", giving two notes. The last
    // note names the "(3)" one.
    QTest::newRow("status three times") << QStringList{status("New Lead"), status("New Lead")}
                                        << "select Status from Status where StatusID = 3"
                                        << "New Lead (3)" << 2;
    // Both added statuses fill the 255-character column. The renamed one is cut to 251 letters so
    // that the 4-character " (2)" still fits: 251 + 4 = 255.
    QTest::newRow("status at the column's limit")
        << QStringList{status(longName), status(longName)} << "select Status from Status where StatusID = 3"
        << QString(251, u'x') + QStringLiteral(" (2)") << 1;
    QTest::newRow("user name")
        << QStringList{"INSERT INTO logindata (Username, Password, Usertype) VALUES ('admin', 'y', 'x')"}
        << "select Username from logindata where UserId = 2"
        << "admin (2)" << 1;
}

void SchemaTest::upgradeNumbersRepeatedNamesApart()
{
    QFETCH(QStringList, older);
    QFETCH(QString, renamedRow);
    QFETCH(QString, expected);
    QFETCH(int, notes);
    TestDatabase db({.createFile = false});
    if (!TestDatabase::onPostgreSql()) {
        QFile file(db.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The extra statements run after the version-one tables, so they see those tables' rows and
    // get the identifiers that follow them.
    runDirect(db, versionOneTables(testDialect()) << older);
    // Rows across all three tables are counted before and after the open. Matching totals show
    // that repeated names are renamed rather than deleted or merged.
    const qint64 rowsBefore = db.count("select count(*) from City") + db.count("select count(*) from Status") +
                              db.count("select count(*) from logindata");

    QCOMPARE(openFailure(), QString());
    QCOMPARE(db.schemaVersion(), data::schema::kCurrentVersion);
    QCOMPARE(db.query(renamedRow).field(0).toString(), expected);
    QCOMPARE(db.count("select count(*) from City") + db.count("select count(*) from Status") +
                 db.count("select count(*) from logindata"),
             rowsBefore);
    // Taking the notes empties them, which the second take checks. The last note must quote the
    // new name in double quotes.
    const QStringList told = data::takeUpgradeNotes();
    QCOMPARE(told.size(), notes);
    if (notes > 0)
        QVERIFY2(told.last().contains(u'"' + expected + u'"'), qPrintable(told.join(u'\n')));
    QCOMPARE(data::takeUpgradeNotes(), QStringList());
}

// The first opener is a second thread calling prepareSchema on its own connection. Its callback
// releases the main thread and then sleeps, so the program's open happens while that upgrade is
// still under way.
void SchemaTest::secondOpenerWaitsForTheFirstUpgrade()
{
    TestDatabase db({.createFile = false});
    if (!TestDatabase::onPostgreSql()) {
        QFile file(db.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    runDirect(db, versionOneTables(testDialect()));

    // The first desk upgrades the file on a connection of its own and keeps its
    // transaction open a while; the program opens the file meanwhile.
    std::promise<void> upgrading;
    QString firstFailure;
    std::thread firstDesk([&] {
        const QString name = QStringLiteral("schema-test-first-desk");
        // If prepareSchema throws before calling back, the promise is still set after the try.
        // That keeps the main thread from waiting forever, and the told flag keeps the value from
        // being set twice, which would throw.
        bool told = false;
        try {
            QSqlDatabase direct = db.separateConnection(name);
            data::prepareSchema(direct, testDialect(), {}, [&](QSqlDatabase&) {
                upgrading.set_value();
                told = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
            });
            direct.close();
        } catch (const data::DbError& error) {
            firstFailure = error.message();
        }
        if (!told)
            upgrading.set_value();
        QSqlDatabase::removeDatabase(name);
    });
    // Waits until the first desk's callback has run, so the program's open below overlaps that
    // upgrade.
    upgrading.get_future().wait();
    const QString secondFailure = openFailure();
    // The thread is joined before firstFailure is read, because the thread is what writes it.
    firstDesk.join();

    QCOMPARE(firstFailure, QString());
    QCOMPARE(secondFailure, QString());
    QCOMPARE(db.schemaVersion(), data::schema::kCurrentVersion);
    // One version row shows the second opener did not run the upgrade a second time.
    QCOMPARE(db.count("select count(*) from SchemaVersion"), 1);
}

namespace {

// The client names a "contains" search of the field finds, sorted.
QStringList containing(data::SearchField field, const QString& typed)
{
    // Runs a single "contains" search through the program's result reader. Sorting makes the
    // comparison independent of row order.
    QStringList names;
    data::ConnectionScope connection;
    data::readClientResults(connection, data::SearchFilter{{{field, data::SearchMatch::Contains, {typed}}}},
                            [&](const data::ClientResultTexts& row) {
                                names << QString::fromUtf8(row[data::ResultColumn::ClientName].toByteArray());
                            });
    names.sort();
    return names;
}

QList<QStringList> someSearches()
{
    using F = data::SearchField;
    // Covers the name, company and comment columns, and uses one all-uppercase typed text.
    return {containing(F::ClientName, "sha"), containing(F::Company, "glob"), containing(F::Company, "CO"),
            containing(F::Comments, "renewal")};
}

// Version 10's trigram index kept which columns hold each piece.
QStringList versionTenTextIndex()
{
    // Drops the index's triggers and table, then recreates them with detail='column' in place of
    // detail='none'. The last statement is the SQLite FTS5 'rebuild' command, which refills the
    // index from the existing rows. Only SQLite statements are produced here.
    const data::schema::TextIndex& index = data::schema::clientTextIndex();
    QStringList statements;
    for (const QString& trigger : data::schema::textIndexTriggerNames())
        statements << "DROP TRIGGER " + trigger;
    statements << "DROP TABLE " + index.name;
    for (QString statement : data::schema::createTextIndexStatements(data::Dialect(data::Engine::SQLite)))
        statements << statement.replace("detail='none'", "detail='column'");
    statements << QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(index.name);
    return statements;
}

} // namespace

void SchemaTest::versionTenGetsTheLighterTextIndexAndServerOrders()
{
    TestDatabase db;
    db.addClient("Asha", "Acme Co");
    // Only this client's identifier is kept, because its comments are changed below and changed
    // again after the upgrade.
    const qint64 ravi = db.addClient("Ravi Sharma", "Globex Co");
    db.addClient("Meera", "Globex");
    db.execute("update ClientDetails set Comments = ? where ClientID = ?", {"renewal due", ravi});
    // These results are taken before the database is turned back to version 10, so they serve as
    // the answers the upgraded database must give again.
    const QList<QStringList> before = someSearches();
    QCOMPARE(before.at(0), (QStringList{"Asha", "Ravi Sharma"}));
    QStringList older{QStringLiteral("drop index if exists ix_client_company_order"),
                      QStringLiteral("drop index if exists ix_client_name_order")};
    // On PostgreSQL, version 10 differs by lacking the two order indexes. On SQLite it differs by
    // the heavier text index.
    if (!TestDatabase::onPostgreSql())
        older = versionTenTextIndex();
    runDirect(db, older << QStringLiteral("UPDATE SchemaVersion SET Version = 10"));
    data::configureConnection({});

    QList<std::pair<qint64, qint64>> progress;
    {
        // The block limits the progress callback to this one open, and the callback records each
        // (done, total) pair it is given.
        const data::UpgradeProgressScope scope([&](qint64 done, qint64 total) { progress.append({done, total}); });
        QCOMPARE(openFailure(), QString());
    }
    QCOMPARE(db.schemaVersion(), data::schema::kCurrentVersion);
    if (!TestDatabase::onPostgreSql()) {
        QVERIFY(
            db.query("select sql from sqlite_master where name = 'ClientText'").text("sql").contains("detail='none'"));
        // From nothing done to every client, in order.
        QVERIFY(progress.size() >= 2);
        // With three clients, progress must run from (0, 3) to (3, 3).
        QCOMPARE(progress.first(), (std::pair<qint64, qint64>{0, 3}));
        QCOMPARE(progress.last(), (std::pair<qint64, qint64>{3, 3}));
        // Matches two rows: the two clients with "sha" in their names. No company or comment holds
        // that text.
        QCOMPARE(db.count("select count(*) from ClientText where ClientText match '\"sha\"'"), 2);
    }
    // A server reads large sorted results through indexes in those orders; a file sorts
    // in memory and has none.
    QCOMPARE(db.count(TestDatabase::onPostgreSql()
                          ? "select count(*) from pg_indexes where indexname like 'ix_client_%_order'"
                          : "select count(*) from sqlite_master where name like 'ix_client_%_order'"),
             qint64(TestDatabase::onPostgreSql() ? 2 : 0));
    // Replacing the index must not change any search result.
    QCOMPARE(someSearches(), before);
    // The rebuilt index follows later changes.
    db.execute("update ClientDetails set Comments = ? where ClientID = ?", {"nothing due", ravi});
    db.execute("delete from ClientDetails where ClientName = ?", {"Asha"});
    // The changed comment and the deleted client both drop out, so the rebuilt index's triggers
    // are working.
    QCOMPARE(containing(data::SearchField::Comments, "renewal"), QStringList{});
    QCOMPARE(containing(data::SearchField::ClientName, "sha"), QStringList{"Ravi Sharma"});
}

void SchemaTest::newerVersionIsRefusedUnchanged()
{
    TestDatabase db;
    // One past the current version stands for a database written by a later program.
    const int newer = data::schema::kCurrentVersion + 1;
    runDirect(db, {QStringLiteral("UPDATE SchemaVersion SET Version = %1").arg(newer)});
    data::configureConnection({});

    const QString failure = openFailure();
    // Checks that the refusal blames a newer program and gives the version number it found.
    QVERIFY2(failure.contains(QStringLiteral("newer version of Quorvendale")), qPrintable(failure));
    QVERIFY2(failure.contains(QString::number(newer)), qPrintable(failure));
    // A refused open leaves no connection open, and the stored version is left as it was.
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(db.schemaVersion(), newer);
}

void SchemaTest::emptyDatabaseIsRefused()
{
    // The file exists but holds no tables at all.
    TestDatabase db({.createFile = false});
    if (!TestDatabase::onPostgreSql()) {
        QFile file(db.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString failure = openFailure();
    // The message must point the user to the database setup command. Afterwards the version still
    // reads 0, so opening created nothing.
    QVERIFY2(failure.contains(QStringLiteral("quorvendale-initdb")), qPrintable(failure));
    QCOMPARE(db.schemaVersion(), 0);
}

// The rows show the database's rules: a city name is unique within its country regardless of
// letter case. Status and user names are unique only in the exact same case.
void SchemaTest::duplicateNamesAreRefusedByTheDatabase_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("first");
    QTest::addColumn<QVariantList>("second");
    QTest::addColumn<bool>("refused");
    const QString city = QStringLiteral("insert into City (CityName, CountryID) values (?, ?)");
    const QString status = QStringLiteral("insert into Status (Status) values (?)");
    const QString user =
        QStringLiteral("insert into logindata (Username, Password, Usertype) values (?, 'h', 'Normal User')");
    QTest::newRow("city, same country") << city << QVariantList{"Ooty", 1} << QVariantList{"Ooty", 1} << true;
    QTest::newRow("city, other case") << city << QVariantList{"Ooty", 1} << QVariantList{"OOTY", 1} << true;
    QTest::newRow("city, other country") << city << QVariantList{"Ooty", 1} << QVariantList{"Ooty", 2} << false;
    QTest::newRow("status") << status << QVariantList{"Parked"} << QVariantList{"Parked"} << true;
    QTest::newRow("status, other case") << status << QVariantList{"Parked"} << QVariantList{"parked"} << false;
    QTest::newRow("user name") << user << QVariantList{"sales1"} << QVariantList{"sales1"} << true;
    QTest::newRow("user name, other case") << user << QVariantList{"sales1"} << QVariantList{"Sales1"} << false;
}

void SchemaTest::duplicateNamesAreRefusedByTheDatabase()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, first);
    QFETCH(QVariantList, second);
    QFETCH(bool, refused);
    TestDatabase db;
    db.execute(sql, first);
    bool failed = false;
    try {
        // Only DbError counts as refused. Any other exception fails the test.
        db.execute(sql, second);
    } catch (const data::DbError&) {
        failed = true;
    }
    QCOMPARE(failed, refused);
}

// The limit is 255 characters. 256 is refused, but 255 characters outside the basic plane are
// accepted even though each takes two UTF-16 units in QString, 510 units in all. So the check
// counts code points.
void SchemaTest::tooLongTextIsRefusedBeforeWriting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("at the limit") << QString(255, u'a') << false;
    QTest::newRow("one over") << QString(256, u'a') << true;
    // A letter outside the basic plane is one character to the server too.
    QString wide;
    for (int i = 0; i < 255; ++i)
        wide += QString::fromUcs4(U"\U0001F600");
    QTest::newRow("255 wide letters") << wide << false;
}

void SchemaTest::tooLongTextIsRefusedBeforeWriting()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    TestDatabase db;
    // The program's own idea of the column limit must agree with the limit these rows test.
    QCOMPARE(data::schema::maxLength(QStringLiteral("Status"), QStringLiteral("Status")), 255);
    const qint64 before = db.count("select count(*) from Status");
    try {
        data::ConnectionScope connection;
        data::addStatus(connection, text);
        // This line is reached only when nothing was thrown, so an accepted text must be one that
        // was expected to pass.
        QVERIFY(!refused);
    } catch (const data::TooLongError& error) {
        QVERIFY(refused);
        QVERIFY2(error.message().contains(QStringLiteral("status name may be at most 255 characters")),
                 qPrintable(error.message()));
    }
    // A refused text adds no row, so the refusal comes before anything is written.
    QCOMPARE(db.count("select count(*) from Status"), before + (refused ? 0 : 1));
    if (!refused)
        QCOMPARE(db.query("select Status from Status order by StatusID desc").text("Status"), text);
}

// Supplies main for the test without creating a GUI application. The moc include provides the
// Q_OBJECT code for the test class.
QTEST_GUILESS_MAIN(SchemaTest)
#include "test_schema.moc"
