/*
 * Runs the database setup tool through runInitdb against a new SQLite file or the PostgreSQL test
 * server, then reads what it left: the seeded rows, a single administrator whose password is kept
 * only as a hash, output that never repeats a supplied password, existing files left alone, failed
 * builds that leave no file, and reruns that change nothing. init picks which engine each test
 * runs on from the start of its name. The last test gives PostgreSQL connection strings and
 * addresses to odbcConnectionString and compares the ODBC string it returns, or expects a refusal
 * that comes with a reason.
 */
#include "ServerAddress.h"
#include "data/accounts/PasswordHash.h"
#include "support/TestDatabase.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Gives an empty array when the file cannot be opened, so the tests compare whole files byte for
// byte to show the tool left them untouched.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SuppliedDatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void fixedRowsAreInPlace();
    void generatedPasswordIsShownOnceAndStoredOnlyAsHash();
    void passwordFromTheEnvironmentIsNeverShown();
    void existingFileIsNeverOverwritten();
    void failedBuildLeavesNoFile();
    void versionOneFileIsUpgradedOnce();
    void serverDatabaseIsCreatedOnce_data();
    void serverDatabaseIsCreatedOnce();
    void connectionStringsReachTheDriver_data();
    void connectionStringsReachTheDriver();
};

void SuppliedDatabaseTest::initTestCase()
{
    // Every test starts the tool this variable names, so checking it once here stops the whole
    // case early instead of letting each test fail on its own.
    QVERIFY2(QFile::exists(qEnvironmentVariable("QV_INITDB")), "QV_INITDB names the database tool");
}

void SuppliedDatabaseTest::init()
{
    // The skip follows the name prefix: "server…" tests run only on PostgreSQL,
    // "connectionStrings…" runs on both engines because it opens no database, and every other test
    // runs only on SQLite. Renaming a test can change where it runs.
    const QString test = QString::fromLatin1(QTest::currentTestFunction());
    if (TestDatabase::onPostgreSql() && !test.startsWith(QLatin1String("server")) &&
        !test.startsWith(QLatin1String("connectionStrings")))
        QSKIP("the file beside the program: SQLite only");
    if (!TestDatabase::onPostgreSql() && test.startsWith(QLatin1String("server")))
        QSKIP("needs the PostgreSQL test server");
}

void SuppliedDatabaseTest::fixedRowsAreInPlace()
{
    TestDatabase db({.createFile = false});
    // The second argument is the password given to the tool; the checks below show it is stored
    // only as a hash, is matched case-sensitively, and never appears in the output.
    const ToolRun run = runInitdb({db.databaseFile()}, QStringLiteral("Correct horse 9"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));

    const data::RecordSet india = db.query("select CountryID from Country where CountryName = ?", {"India"});
    QVERIFY(!india.eof());
    const data::RecordSet city20 = db.query("select CityName, CountryID from City where CityID = ?", {20});
    QCOMPARE(city20.text("CityName"), QStringLiteral("Bangalore"));
    // City 20 has to point at India's own row; a wrong country id would move its clients to a
    // different country.
    QCOMPARE(city20.field("CountryID").toInt(), india.field("CountryID").toInt());
    QVERIFY(!db.query("select Status from Status where StatusID = ?", {1}).text("Status").isEmpty());
    // Every seeded city belongs to a seeded country, or its clients would vanish from searches.
    QCOMPARE(db.count("select count(*) from City where CountryID not in (select CountryID from Country)"), 0);

    data::RecordSet accounts = db.query("select Username, Password, Usertype from logindata");
    QCOMPARE(accounts.rowCount(), 1);
    QCOMPARE(accounts.text("Usertype"), QStringLiteral("Administrator"));
    QCOMPARE(accounts.text("Username"), QStringLiteral("admin"));
    const QString stored = accounts.text("Password");
    QVERIFY(!stored.contains(QStringLiteral("Correct horse 9")));
    QVERIFY(data::verifyPassword(stored, QStringLiteral("Correct horse 9")));
    // The same text with a lowercase first letter must fail, which shows the comparison is
    // case-sensitive.
    QVERIFY(!data::verifyPassword(stored, QStringLiteral("correct horse 9")));
    QVERIFY(!run.output.contains(QStringLiteral("Correct horse 9")));
}

void SuppliedDatabaseTest::generatedPasswordIsShownOnceAndStoredOnlyAsHash()
{
    TestDatabase db({.createFile = false});
    const ToolRun first = runInitdb({db.databaseFile()});
    QVERIFY2(first.exitCode == 0, qPrintable(first.output));
    // Takes the quoted text that follows "password" on output mentioning "admin". The next checks
    // ask for at least 12 characters and for the text to appear exactly once.
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("\"admin\".*password \"([^\"]+)\"")).match(first.output);
    QVERIFY2(shown.hasMatch(), qPrintable(first.output));
    const QString password = shown.captured(1);
    QVERIFY(password.size() >= 12);
    QCOMPARE(first.output.count(password), 1);

    const QString stored = db.query("select Password from logindata").text("Password");
    QVERIFY(stored != password);
    QVERIFY(data::verifyPassword(stored, password));

    // A second run finds the file and neither rewrites it nor shows a password again.
    const QByteArray before = fileBytes(db.databaseFile());
    const ToolRun second = runInitdb({db.databaseFile()});
    QCOMPARE(second.exitCode, 0);
    // No "password" anywhere in the output means the second run printed no password line.
    QVERIFY(!second.output.contains(QStringLiteral("password")));
    QCOMPARE(fileBytes(db.databaseFile()), before);
}

void SuppliedDatabaseTest::passwordFromTheEnvironmentIsNeverShown()
{
    TestDatabase db({.createFile = false});
    const ToolRun run = runInitdb({db.databaseFile()}, QStringLiteral("s3cret-from-env"));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!run.output.contains(QStringLiteral("s3cret-from-env")));
    // When the password is supplied, the output never contains the word, so no password line is
    // printed at all.
    QVERIFY(!run.output.contains(QStringLiteral("password")));
}

void SuppliedDatabaseTest::existingFileIsNeverOverwritten()
{
    TestDatabase db({.createFile = false});
    {
        QFile file(db.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a database, but somebody's file");
    }
    // It cannot be brought up to date either; that is reported, and the file stays.
    const ToolRun run = runInitdb({db.databaseFile()});
    // Exit code 1 together with "left unchanged" is how the tool reports a file it could neither
    // build over nor upgrade.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(QStringLiteral("left unchanged")), qPrintable(run.output));
    QCOMPARE(fileBytes(db.databaseFile()), QByteArray("not a database, but somebody's file"));
    QVERIFY(!run.output.contains(QStringLiteral("password")));
}

void SuppliedDatabaseTest::failedBuildLeavesNoFile()
{
    TestDatabase db({.createFile = false});
    // --source names the test's own folder, which has no files in it, so the build fails partway
    // and must clean up what it started.
    const ToolRun run = runInitdb({QStringLiteral("--source"), db.folder(), db.databaseFile()});
    QVERIFY(run.exitCode != 0);
    QVERIFY(!run.output.contains(QStringLiteral("password")));
    // Nothing half-built stays behind to pass for the supplied database later.
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files), QStringList());
}

void SuppliedDatabaseTest::versionOneFileIsUpgradedOnce()
{
    TestDatabase db;
    // A file of before the version was recorded: the same tables without the record.
    db.execute("drop table SchemaVersion");
    // With SchemaVersion dropped the tool takes the file for version 1 and upgrades it. The second
    // run must then say it is already up to date and keep the single account.
    QVERIFY(runInitdb({db.databaseFile()}).output.contains(QStringLiteral("from version 1 to ")));
    const ToolRun again = runInitdb({db.databaseFile()});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.output.contains(QStringLiteral("already up to date")), qPrintable(again.output));
    QCOMPARE(db.count("select count(*) from logindata"), 1);
}

void SuppliedDatabaseTest::serverDatabaseIsCreatedOnce_data()
{
    QTest::addColumn<bool>("throughDataSource");
    QTest::newRow("connection string") << false;
    QTest::newRow("--dsn") << true;
}

void SuppliedDatabaseTest::serverDatabaseIsCreatedOnce()
{
    QFETCH(bool, throughDataSource);
    TestDatabase db({.createFile = false});
    // The two rows reach the same server, once through the data source name and once through the
    // address the test database gives.
    const QStringList target = throughDataSource ? QStringList{QStringLiteral("--dsn"), QStringLiteral("Quorvendale")}
                                                 : QStringList{db.serverAddress()};
    // The server's login "admin", shared by the suite's databases, keeps the fixtures'
    // password, so that tests running meanwhile can still log in with it.
    const ToolRun first = runInitdb(target, TestDatabase::adminPassword());
    QVERIFY2(first.exitCode == 0, qPrintable(first.output));
    QVERIFY2(first.output.contains(QStringLiteral("Created")), qPrintable(first.output));
    QCOMPARE(db.query("select CityName from City where CityID = ?", {20}).text("CityName"),
             QStringLiteral("Bangalore"));
    // On a server the first administrator's own server login holds the password; the
    // account stores none.
    QVERIFY(db.query("select Password from logindata").isNull("Password"));
    // The password lives in a PostgreSQL login role named admin, so the test looks in pg_roles
    // rather than in logindata.
    QCOMPARE(db.count("select count(*) from pg_roles where rolname = 'admin' and rolcanlogin"), 1);

    // Run again, it finds the tables and changes nothing, the accounts included.
    db.execute("update logindata set Usertype = ?", {"Normal User"});
    const ToolRun second = runInitdb(target);
    QVERIFY2(second.exitCode == 0, qPrintable(second.output));
    QVERIFY2(second.output.contains(QStringLiteral("already up to date")), qPrintable(second.output));
    QVERIFY(!second.output.contains(QStringLiteral("password")));
    QCOMPARE(db.count("select count(*) from logindata"), 1);
    QCOMPARE(db.query("select Usertype from logindata").text("Usertype"), QStringLiteral("Normal User"));
    QCOMPARE(db.count("select count(*) from City where CityID = ?", {20}), 1);
}

void SuppliedDatabaseTest::connectionStringsReachTheDriver_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected"); // empty: refused
    const QString driver = QStringLiteral("Driver={PostgreSQL Unicode};");
    // Keys are renamed (host to Servername, dbname to Database, user to Username, sslmode to
    // SSLmode) and keep the order they had in the input. Pairs are joined by ";" with none after
    // the last one.
    QTest::newRow("key=value") << "host=db.example port=5433 dbname=sales user=owner sslmode=verify-full"
                               << driver + "Servername=db.example;Port=5433;Database=sales;Username=owner;"
                                           "SSLmode=verify-full";
    // A value containing ";" is wrapped in braces so the driver reads it whole, and the
    // backslash-escaped quote comes out as a plain '.
    QTest::newRow("quoted value with ; and '")
        << "dbname='a;b \\'c' host=h" << driver + "Database={a;b 'c};Servername=h";
    QTest::newRow("address") << "postgresql://owner@db.example:5433/sales?sslmode=require"
                             << driver + "Servername=db.example;Port=5433;Database=sales;Username=owner;"
                                         "SSLmode=require";
    // Inside braces a closing brace is written twice, so a}b becomes {a}}b}.
    QTest::newRow("closing brace doubled") << "password=a}b" << driver + "Password={a}}b}";
    // A key that has no ODBC equivalent refuses the whole string instead of dropping the setting.
    QTest::newRow("unknown setting") << "host=h options=-cfoo" << QString();
    QTest::newRow("unreadable") << "host=h =x" << QString();
}

void SuppliedDatabaseTest::connectionStringsReachTheDriver()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QString problem;
    // A refusal returns no value and fills problem; on success problem is only printed if the
    // comparison fails.
    const std::optional<QString> odbc = odbcConnectionString(given, &problem);
    if (expected.isEmpty()) {
        QVERIFY(!odbc);
        QVERIFY(!problem.isEmpty());
    } else {
        QVERIFY2(odbc, qPrintable(problem));
        QCOMPARE(*odbc, expected);
    }
}

QTEST_GUILESS_MAIN(SuppliedDatabaseTest)
#include "test_supplied_database.moc"
