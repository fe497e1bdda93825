/*
 * Checks how checkDataSource finds or adds the program's ODBC data source. Each test writes the
 * system and user ini lists that TestDatabase points unixODBC at, reloads the driver manager's
 * configuration, calls the check, and reads the lists back with a small ini parser. An entry
 * already present is left alone. A missing entry is added to the system list, or to the user list
 * when the system list cannot be written. Failures write nothing and produce the message shown to
 * the user.
 */
#include "data/engine/DataSource.h"
#include "data/engine/DbError.h"
#include "support/BlockedFile.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>
#include <optional>

using data::DataSourceOutcome;

namespace {

// An unreadable or absent file reads as empty text, so a missing list compares equal to an empty
// one.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The keys of one section of an ini file, as the file holds them.
QMap<QString, QString> iniSection(const QString& path, const QString& section)
{
    QMap<QString, QString> keys;
    bool inside = false;
    for (const QString& raw : readFile(path).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Every header switches the flag, so keys under other sections are skipped until the
            // wanted header comes again. The header must match in exact letter case.
            inside = line == u'[' + section + u']';
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // equals > 0 skips lines with no '=' or with '=' first. A repeated key keeps its last
        // value: with [X], Driver=A and Driver=B, section X gives Driver B.
        if (inside && equals > 0)
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

QString otherFile()
{
    // A path no test creates, so an entry naming it shows that the check does not look at a
    // present entry's file.
    return QStringLiteral("/nonexistent/elsewhere/Other.mdb");
}

} // namespace

class DataSourceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips every test of this object.
        if (TestDatabase::onPostgreSql())
            QSKIP("data sources for the database file beside the program: SQLite only");
    }
    void existingDataSourceIsUsedUnchanged_data();
    void existingDataSourceIsUsedUnchanged();
    void addsSystemDataSourceThatOpens();
    void addsUserDataSourceWhenSystemListIsReadOnly();
    void failures_data();
    void failures();
};

void DataSourceTest::existingDataSourceIsUsedUnchanged_data()
{
    QTest::addColumn<QString>("systemIni");
    QTest::addColumn<QString>("userIni");
    const QString entry = QStringLiteral("[Quorvendale]\nDriver=SQLite3\nDatabase=%1\n").arg(otherFile());
    QTest::newRow("system, pointing to a missing file") << entry << QString();
    QTest::newRow("user's own") << QString() << entry;
    // QString(entry) copies first, because replace changes the string in place and entry is const.
    // Passing despite the changed letter case shows that names are compared without case.
    QTest::newRow("name in other letter case") << QString() << QString(entry).replace("[Quorvendale]", "[QUORVENDALE]");
}

void DataSourceTest::existingDataSourceIsUsedUnchanged()
{
    QFETCH(QString, systemIni);
    QFETCH(QString, userIni);
    // No database file either: a present data source is not checked against it.
    TestDatabase db({.createFile = false, .registerDataSource = false});
    writeFile(db.systemIniFile(), systemIni);
    writeFile(db.userIniFile(), userIni);
    // Makes the driver manager read the lists just written instead of the ones it held before.
    TestDatabase::reloadOdbcConfiguration();

    QCOMPARE(data::checkDataSource("Quorvendale", "SQLite3", db.databaseFile()), DataSourceOutcome::Present);
    // unixODBC may reformat a file when it rewrites it; the entries must stay as they were.
    QCOMPARE(readFile(db.systemIniFile()).trimmed(), systemIni.trimmed());
    QCOMPARE(readFile(db.userIniFile()).trimmed(), userIni.trimmed());
}

void DataSourceTest::addsSystemDataSourceThatOpens()
{
    TestDatabase db({.forceOdbc = true, .registerDataSource = false});
    // Started from its own folder with a relative path, the entry must still name the file absolutely.
    const QString previous = QDir::currentPath();
    // The current folder is restored before any assertion, so a failing comparison cannot leave
    // later tests in the wrong folder.
    QDir::setCurrent(db.folder());
    const DataSourceOutcome outcome = data::checkDataSource("Quorvendale", "SQLite3", "Quorvendale.mdb");
    QDir::setCurrent(previous);

    QCOMPARE(outcome, DataSourceOutcome::AddedSystem);
    const QMap<QString, QString> entry = iniSection(db.systemIniFile(), "Quorvendale");
    QCOMPARE(entry.value("Driver"), QStringLiteral("SQLite3"));
    // canonicalPath resolves links in the temporary folder's path, so the entry is expected to
    // hold the real absolute path, not the relative name passed in.
    QCOMPARE(entry.value("Database"), QDir(db.folder()).canonicalPath() + "/Quorvendale.mdb");
    QCOMPARE(entry.value("JournalMode"), QStringLiteral("WAL"));
    const int timeout = entry.value("Timeout").toInt();
    // Any timeout from 5000 to 10000 passes, so the value is checked as a range rather than a
    // fixed number.
    QVERIFY2(timeout >= 5000 && timeout <= 10000, qPrintable(entry.value("Timeout")));
    QVERIFY(iniSection(db.userIniFile(), "Quorvendale").isEmpty());

    // The added entry serves the driver manager, and the next start finds it.
    QCOMPARE(db.count("select count(*) from Country where CountryName = ?", {"India"}), 1);
    QCOMPARE(data::checkDataSource("Quorvendale", "SQLite3", db.databaseFile()), DataSourceOutcome::Present);

    // Should the file go missing later, opening fails instead of creating an empty one
    // that would pass for the supplied database at the next start.
    QVERIFY(QFile::remove(db.databaseFile()));
    QVERIFY_THROWS_EXCEPTION(data::DbError, db.count("select count(*) from Status"));
    QVERIFY(!QFile::exists(db.databaseFile()));
}

void DataSourceTest::addsUserDataSourceWhenSystemListIsReadOnly()
{
    TestDatabase db({.forceOdbc = true, .registerDataSource = false});
    {
        BlockedFile systemList(db.systemIniFile());
        // While systemList lives the system list is blocked, and the check is expected to fall
        // back to the user list.
        QCOMPARE(data::checkDataSource("Quorvendale", "SQLite3", db.databaseFile()), DataSourceOutcome::AddedUser);
        const QMap<QString, QString> entry = iniSection(db.userIniFile(), "Quorvendale");
        QCOMPARE(entry.value("Driver"), QStringLiteral("SQLite3"));
        QCOMPARE(entry.value("Database"), db.databaseFile());
        QCOMPARE(db.count("select count(*) from Status where StatusID = ?", {1}), 1);
    }
    // After the block releases the system list, the entry in the user list alone is enough for
    // Present.
    QCOMPARE(data::checkDataSource("Quorvendale", "SQLite3", db.databaseFile()), DataSourceOutcome::Present);
}

void DataSourceTest::failures_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("listsWritable");
    QTest::addColumn<int>("expected");
    QTest::newRow("database missing") << false << true << int(DataSourceOutcome::DatabaseMissing);
    QTest::newRow("neither list writable") << true << false << int(DataSourceOutcome::AddFailed);
}

void DataSourceTest::failures()
{
    QFETCH(bool, fileExists);
    QFETCH(bool, listsWritable);
    QFETCH(int, expected);
    TestDatabase db({.createFile = fileExists, .registerDataSource = false});
    // Declared outside the block so the blocked lists are released before any comparison.
    DataSourceOutcome outcome;
    {
        // Empty optionals block nothing; both lists are blocked only for the row that asks for it.
        std::optional<BlockedFile> systemList, userList;
        if (!listsWritable) {
            systemList.emplace(db.systemIniFile());
            userList.emplace(db.userIniFile());
        }
        outcome = data::checkDataSource("Quorvendale", "SQLite3", db.databaseFile());
    }
    QCOMPARE(int(outcome), expected);
    // Neither failure counts as ready, and neither list gains a section.
    QVERIFY(!data::isDataSourceReady(outcome));
    QVERIFY(iniSection(db.systemIniFile(), "Quorvendale").isEmpty());
    QVERIFY(iniSection(db.userIniFile(), "Quorvendale").isEmpty());

    // The missing-file message names the file by its fixed name, while the failed-add message
    // carries the full path given; both break lines with CRLF.
    const QString message = data::dataSourceFailureMessage(outcome, db.databaseFile());
    if (outcome == DataSourceOutcome::DatabaseMissing) {
        QCOMPARE(message, QStringLiteral("The database file Quorvendale.mdb is not found.\r\nPlease make sure that "
                                         "Quorvendale.mdb is in the same folder as the Quorvendale program"));
    } else {
        QCOMPARE(message, "Attempting to create DSN by name 'Quorvendale' failed for the database\r\n" +
                              db.databaseFile() +
                              "\r\nPlease create DSN manually by name Quorvendale and restart Quorvendale.");
    }
}

QTEST_GUILESS_MAIN(DataSourceTest)
#include "test_data_source.moc"
