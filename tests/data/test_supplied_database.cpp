#include "data/PasswordHash.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString output; // stdout and stderr together: what the person running it sees
};

// Runs the database tool the way the first command does. An empty password leaves
// QUORVENDALE_ADMIN_PASSWORD unset.
ToolRun runInitdb(const QStringList& arguments, const QString& password = QString())
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUORVENDALE_ADMIN_PASSWORD"));
    if (!password.isEmpty())
        environment.insert(QStringLiteral("QUORVENDALE_ADMIN_PASSWORD"), password);
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(qEnvironmentVariable("QV_INITDB"), arguments);
    ToolRun run;
    if (!tool.waitForFinished(120000))
        return run;
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.output = QString::fromUtf8(tool.readAll());
    return run;
}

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
    void fixedRowsAreInPlace();
    void generatedPasswordIsShownOnceAndStoredOnlyAsHash();
    void passwordFromTheEnvironmentIsNeverShown();
    void existingFileIsNeverOverwritten();
    void failedBuildLeavesNoFile();
};

void SuppliedDatabaseTest::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("QV_INITDB")), "QV_INITDB names the database tool");
}

void SuppliedDatabaseTest::fixedRowsAreInPlace()
{
    TestDatabase db({.createFile = false});
    const ToolRun run = runInitdb({db.databaseFile()}, QStringLiteral("Correct horse 9"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));

    const data::RecordSet india = db.query("select CountryID from Country where CountryName = ?", {"India"});
    QVERIFY(!india.eof());
    const data::RecordSet city20 = db.query("select CityName, CountryID from City where CityID = ?", {20});
    QCOMPARE(city20.text("CityName"), QStringLiteral("Bangalore"));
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
    QVERIFY(!data::verifyPassword(stored, QStringLiteral("correct horse 9")));
    QVERIFY(!run.output.contains(QStringLiteral("Correct horse 9")));
}

void SuppliedDatabaseTest::generatedPasswordIsShownOnceAndStoredOnlyAsHash()
{
    TestDatabase db({.createFile = false});
    const ToolRun first = runInitdb({db.databaseFile()});
    QVERIFY2(first.exitCode == 0, qPrintable(first.output));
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
    QVERIFY(!second.output.contains(QStringLiteral("password")));
    QCOMPARE(fileBytes(db.databaseFile()), before);
}

void SuppliedDatabaseTest::passwordFromTheEnvironmentIsNeverShown()
{
    TestDatabase db({.createFile = false});
    const ToolRun run = runInitdb({db.databaseFile()}, QStringLiteral("s3cret-from-env"));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!run.output.contains(QStringLiteral("s3cret-from-env")));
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
    const ToolRun run = runInitdb({db.databaseFile()});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(fileBytes(db.databaseFile()), QByteArray("not a database, but somebody's file"));
    QVERIFY(!run.output.contains(QStringLiteral("password")));
}

void SuppliedDatabaseTest::failedBuildLeavesNoFile()
{
    TestDatabase db({.createFile = false});
    const ToolRun run = runInitdb({QStringLiteral("--source"), db.folder(), db.databaseFile()});
    QVERIFY(run.exitCode != 0);
    QVERIFY(!run.output.contains(QStringLiteral("password")));
    // Nothing half-built stays behind to pass for the supplied database later.
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(SuppliedDatabaseTest)
#include "test_supplied_database.moc"
