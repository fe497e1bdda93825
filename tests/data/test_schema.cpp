#include "data/clients/ClientImport.h"
#include "data/clients/ClientResults.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "data/engine/WriteErrors.h"
#include "data/lists/StatusTable.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

namespace {

// The tables as databases were made before the version was recorded: no version
// table, no unique names, search indexes for SQLite's like only.
QStringList versionOneTables(const data::Dialect& dialect)
{
    const QString id = dialect.autoIdColumn();
    const QString nocase = dialect.engine() == data::Engine::SQLite ? QStringLiteral(" COLLATE NOCASE") : QString();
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
        QStringLiteral("CREATE INDEX ix_city_country ON City (CountryID)"),
        QStringLiteral("CREATE INDEX ix_client_company ON ClientDetails (Company%1)").arg(nocase),
        QStringLiteral("INSERT INTO Country (CountryName) VALUES ('India')"),
        QStringLiteral("INSERT INTO City (CityName, CountryID) VALUES ('Delhi', 1)"),
        QStringLiteral("INSERT INTO Status (Status) VALUES ('New Lead')"),
        QStringLiteral("INSERT INTO logindata (Username, Password, Usertype) VALUES ('admin', 'x', 'Administrator')"),
        QStringLiteral("INSERT INTO ClientDetails (ClientName, Company, StatusID, City) VALUES ('Asha', 'Acme', 1, 1)"),
    };
}

data::Dialect testDialect()
{
    return data::Dialect(TestDatabase::onPostgreSql() ? data::Engine::PostgreSQL : data::Engine::SQLite);
}

// Runs statements on a connection of the test's own, outside the program's checks.
void runDirect(const TestDatabase& db, const QStringList& statements)
{
    const QString name = QStringLiteral("schema-test-direct");
    {
        QSqlDatabase direct = db.separateConnection(name);
        for (const QString& statement : statements) {
            QSqlQuery q(direct);
            if (!q.exec(statement))
                QFAIL(qPrintable(statement));
        }
        direct.close();
    }
    QSqlDatabase::removeDatabase(name);
}

int versionOf(const TestDatabase& db)
{
    const QString name = QStringLiteral("schema-test-version");
    int version = -1;
    {
        QSqlDatabase direct = db.separateConnection(name);
        version = data::readSchemaVersion(direct, testDialect());
        direct.close();
    }
    QSqlDatabase::removeDatabase(name);
    return version;
}

// The message the program's first open gives, or empty when it opened.
QString openFailure()
{
    try {
        data::ConnectionScope connection;
    } catch (const data::DbError& error) {
        // What the user reads: the program's explanation, then the detail.
        return data::failureMessage(error.failure()) + u'\n' + error.message();
    }
    return {};
}

} // namespace

class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    void newDatabaseHasTheCurrentVersion();
    void versionOneUpgradesInPlaceKeepingRows();
    void upgradeRefusingDuplicatesChangesNothing_data();
    void upgradeRefusingDuplicatesChangesNothing();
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
    QCOMPARE(versionOf(db), data::schema::kCurrentVersion);
    QCOMPARE(db.count("select count(*) from SchemaVersion"), 1);
}

void SchemaTest::versionOneUpgradesInPlaceKeepingRows()
{
    TestDatabase db({.createFile = false});
    if (!TestDatabase::onPostgreSql()) {
        QFile file(db.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    runDirect(db, versionOneTables(testDialect()));
    QCOMPARE(versionOf(db), 1);

    QCOMPARE(openFailure(), QString());
    QCOMPARE(versionOf(db), data::schema::kCurrentVersion);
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
        const data::SearchFilter filter{{{data::SearchField::ClientName, data::SearchMatch::Contains, {"SHA"}}}};
        data::readClientResults(connection, filter, [&](const data::ClientResultTexts& row) {
            found << QString::fromUtf8(row[data::ResultColumn::ClientName].toByteArray());
        });
        QCOMPARE(found, QStringList{"Asha"});
        const auto candidates = data::findDuplicateCandidates(connection, {}, {}, "ACME ", "As ha");
        QCOMPARE(candidates.size(), std::size_t{1});
        QCOMPARE(candidates.front().clientName, QStringLiteral("Asha"));
        QCOMPARE(data::findDuplicateCandidates(connection, {}, {}, "Globex", "Ravi").size(), std::size_t{1});
    }
    // The upgraded database guards names as a new one does.
    QVERIFY_THROWS_EXCEPTION(data::DbError,
                             db.execute("insert into City (CityName, CountryID) values (?, ?)", {"DELHI", 1}));
    // A second open finds nothing left to do.
    data::configureConnection({});
    QCOMPARE(openFailure(), QString());
    QCOMPARE(db.count("select count(*) from SchemaVersion"), 1);
}

void SchemaTest::upgradeRefusingDuplicatesChangesNothing_data()
{
    QTest::addColumn<QString>("duplicate");
    QTest::addColumn<QString>("named");
    QTest::newRow("city, other letter case") << "INSERT INTO City (CityName, CountryID) VALUES ('DELHI', 1)"
                                             << "city name \"";
    QTest::newRow("status") << "INSERT INTO Status (Status) VALUES ('New Lead')"
                            << "status name \"New Lead\"";
    QTest::newRow("user name") << "INSERT INTO logindata (Username, Password, Usertype) VALUES ('admin', 'y', 'x')"
                               << "user name \"admin\"";
}

void SchemaTest::upgradeRefusingDuplicatesChangesNothing()
{
    QFETCH(QString, duplicate);
    QFETCH(QString, named);
    TestDatabase db({.createFile = false});
    if (!TestDatabase::onPostgreSql()) {
        QFile file(db.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    runDirect(db, versionOneTables(testDialect()) << duplicate);

    const QString failure = openFailure();
    QVERIFY2(failure.contains(named), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("Nothing was changed")), qPrintable(failure));
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(versionOf(db), 1);
}

void SchemaTest::newerVersionIsRefusedUnchanged()
{
    TestDatabase db;
    const int newer = data::schema::kCurrentVersion + 1;
    runDirect(db, {QStringLiteral("UPDATE SchemaVersion SET Version = %1").arg(newer)});
    data::configureConnection({});

    const QString failure = openFailure();
    QVERIFY2(failure.contains(QStringLiteral("newer version of Quorvendale")), qPrintable(failure));
    QVERIFY2(failure.contains(QString::number(newer)), qPrintable(failure));
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(versionOf(db), newer);
}

void SchemaTest::emptyDatabaseIsRefused()
{
    TestDatabase db({.createFile = false});
    if (!TestDatabase::onPostgreSql()) {
        QFile file(db.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString failure = openFailure();
    QVERIFY2(failure.contains(QStringLiteral("quorvendale-initdb")), qPrintable(failure));
    QCOMPARE(versionOf(db), 0);
}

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
        db.execute(sql, second);
    } catch (const data::DbError&) {
        failed = true;
    }
    QCOMPARE(failed, refused);
}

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
    QCOMPARE(data::schema::maxLength(QStringLiteral("Status"), QStringLiteral("Status")), 255);
    const qint64 before = db.count("select count(*) from Status");
    try {
        data::ConnectionScope connection;
        data::addStatus(connection, text);
        QVERIFY(!refused);
    } catch (const data::TooLongError& error) {
        QVERIFY(refused);
        QVERIFY2(error.message().contains(QStringLiteral("status name may be at most 255 characters")),
                 qPrintable(error.message()));
    }
    QCOMPARE(db.count("select count(*) from Status"), before + (refused ? 0 : 1));
    if (!refused)
        QCOMPARE(db.query("select Status from Status order by StatusID desc").text("Status"), text);
}

QTEST_GUILESS_MAIN(SchemaTest)
#include "test_schema.moc"
