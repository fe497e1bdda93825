/*
 * Tests backing up and restoring the database through the admin commands, with the message box
 * answering in place of the user. File tests copy a SQLite database and restore it after a change,
 * then find the replaced data kept beside it as a .before-restore- file. They also feed damaged,
 * truncated, foreign, older and newer files. Server tests point an ODBC data source at the suite's
 * PostgreSQL server or at a FakeServer, and check that the dump tool sends the same password the
 * program does. Each test starts from a fresh TestDatabase holding two clients.
 */
#include "admin/BackupCommands.h"
#include "data/backup/Backup.h"
#include "data/clients/ClientResults.h"
#include "data/clients/ClientUpdates.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "data/schema/Schema.h"
#include "support/FakeServer.h"
#include "support/TestDatabase.h"
#include "support/VersionOneTables.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Aborts the run unless every byte is written, so a later check never reads a half-written
// fixture.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// A SQLite file made by someone else, with the statements given.
void makeSqliteFile(const QString& path, const QStringList& statements)
{
    {
        // A connection name of its own keeps this file apart from the program's connection. The
        // inner scope drops every handle to it, so removeDatabase finds none still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        QSqlQuery q(db);
        for (const QString& statement : statements)
            if (!q.exec(statement))
                qFatal("statement failed: %s", qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

// Points the data source "Quorvendale" at a server the way a desk's data source may
// name it: the given keys, no password among them.
void useServerDataSource(const TestDatabase& db, const QString& keys)
{
    // Registers the PostgreSQL ODBC driver in the odbcinst.ini beside the system data source file,
    // appending so that drivers already listed stay.
    QFile drivers(QFileInfo(db.systemIniFile()).absolutePath() + QStringLiteral("/odbcinst.ini"));
    if (!drivers.open(QIODevice::Append))
        qFatal("cannot write the driver list");
    drivers.write("\n[PostgreSQL Unicode]\nDriver=" + TestDatabase::postgreSqlOdbcDriverPath().toUtf8() + "\n");
    drivers.close();
    // Replaces the system data source file whole, so it holds only this one data source with the
    // given keys.
    writeBytes(db.systemIniFile(), "[Quorvendale]\nDriver=PostgreSQL Unicode\n" + keys.toUtf8());
    // Reloads the ODBC configuration and sets the connection up again, so the new data source is
    // the one used.
    TestDatabase::reloadOdbcConfiguration();
    data::configureConnection({});
}

bool onFile()
{
    // File tests run only when the backup target is a SQLite file, and server tests only when it
    // is not.
    return data::backupTarget().engine == data::BackupEngine::SqliteFile;
}

} // namespace

class BackupTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void backupWhileRunningThenRestoreKeepsThePreviousData();
    void declinedRestoreChangesNothing();
    void olderVersionBackupIsUpgradedAsItIsRestored();
    void damagedOrForeignFilesAreRefused_data();
    void damagedOrForeignFilesAreRefused();
    void backupToAFolderThatCannotBeWrittenSaysSo();
    void serverBackupThenRestoreKeepsThePreviousData();
    void serverToolsConnectAsTheProgramDoes_data();
    void serverToolsConnectAsTheProgramDoes();

private:
    qint64 clients() { return m_db->count(QStringLiteral("select count(*) from ClientDetails")); }
    QString backupPath() const { return m_db->folder() + QStringLiteral("/copy.db"); }
    std::unique_ptr<TestDatabase> m_db;
};

void BackupTest::init()
{
    // Releases the previous test's database before the new one is made.
    m_db.reset();
    m_db = std::make_unique<TestDatabase>();
    prepareWidgetTests();
    m_db->addClient(QStringLiteral("Ann"), QStringLiteral("Acme"));
    m_db->addClient(QStringLiteral("Bob"), QStringLiteral("Bee"));
}

void BackupTest::backupWhileRunningThenRestoreKeepsThePreviousData()
{
    if (!onFile())
        QSKIP("the database is not a file");
    // The backup is taken while the program's own connection is open.
    QVERIFY(admin::backUpTo(nullptr, backupPath()));
    QCOMPARE(data::checkBackupFile(backupPath()), std::nullopt);
    m_db->addClient(QStringLiteral("Carl"), QStringLiteral("Cee"));
    QCOMPARE(clients(), 3);

    ui::MessageBox::clearShown();
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Yes);
    QVERIFY(admin::restoreFrom(nullptr, backupPath()));
    // Two messages appear: the Yes/No confirmation first, then the one that names the kept file.
    QCOMPARE(ui::MessageBox::shown().size(), 2);
    QCOMPARE(ui::MessageBox::shown()[0].buttons, ui::MessageBox::Buttons::YesNo);
    QCOMPARE(clients(), 2);

    // The replaced data lies beside the database, whole.
    const QFileInfo database(m_db->databaseFile());
    // The pre-restore copy is named after the database file plus .before-restore- and a suffix,
    // and exactly one must exist.
    const QStringList kept =
        database.dir().entryList({database.fileName() + QStringLiteral(".before-restore-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    const QString keptPath = database.dir().filePath(kept.first());
    QVERIFY(ui::MessageBox::lastText().contains(QDir::toNativeSeparators(keptPath)));
    // The kept copy passes the same check as a backup, so it can itself be restored, which brings
    // Carl back.
    QCOMPARE(data::checkBackupFile(keptPath), std::nullopt);
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Yes);
    QVERIFY(admin::restoreFrom(nullptr, keptPath));
    QCOMPARE(clients(), 3);
}

void BackupTest::declinedRestoreChangesNothing()
{
    if (!onFile())
        QSKIP("the database is not a file");
    QVERIFY(admin::backUpTo(nullptr, backupPath()));
    m_db->addClient(QStringLiteral("Carl"), QStringLiteral("Cee"));
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::No);
    QVERIFY(!admin::restoreFrom(nullptr, backupPath()));
    QCOMPARE(clients(), 3);
}

void BackupTest::olderVersionBackupIsUpgradedAsItIsRestored()
{
    if (!onFile())
        QSKIP("the database is not a file");
    // The database was opened, and so checked, before the restore.
    QCOMPARE(clients(), 2);
    const QString older = m_db->folder() + QStringLiteral("/older.db");
    // A database file with the version-one tables, as an older program would have left it.
    makeSqliteFile(older, versionOneTables(data::Dialect(data::Engine::SQLite)));

    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Yes);
    QVERIFY(admin::restoreFrom(nullptr, older));
    // Restoring upgrades the schema to the current version instead of refusing the older file.
    QCOMPARE(m_db->count(QStringLiteral("select max(Version) from SchemaVersion")), data::schema::kCurrentVersion);

    // Searches and saves find the columns of the current version.
    QStringList found;
    {
        const data::ConnectionScope connection;
        data::readClientResults(connection, data::SearchFilter{}, [&](const data::ClientResultTexts& row) {
            found << QString::fromUtf8(row[data::ResultColumn::ClientName].toByteArray());
        });
    }
    // Only the row from the version-one tables remains; Ann and Bob went with the replaced data.
    QCOMPARE(found, QStringList{QStringLiteral("Asha")});
    data::ClientDetailsUpdate update;
    update.clientId = 1;
    // Version 0 is the row's version as restored, and a successful save makes it 1.
    update.shownVersion = 0;
    update.clientName = QStringLiteral("Asha Rao");
    update.lastModifiedOn = QDate(2024, 5, 1);
    QCOMPARE(data::updateClientDetails(update).version, 1);
    QCOMPARE(m_db->query(QStringLiteral("select ClientName from ClientDetails")).text(QStringLiteral("ClientName")),
             QStringLiteral("Asha Rao"));
}

void BackupTest::damagedOrForeignFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("text file") << "text"
                               << "not a database";
    QTest::newRow("missing") << "missing"
                             << "does not exist";
    QTest::newRow("pages overwritten") << "damaged"
                                       << "cannot be restored";
    QTest::newRow("cut short") << "truncated"
                               << "cannot be restored";
    QTest::newRow("another program's database") << "foreign"
                                                << "not one of this program";
    QTest::newRow("made by a newer program") << "newer"
                                             << "newer version of the program";
}

void BackupTest::damagedOrForeignFilesAreRefused()
{
    if (!onFile())
        QSKIP("the database is not a file");
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString path = m_db->folder() + QStringLiteral("/candidate.db");
    if (kind == QLatin1String("text")) {
        writeBytes(path, "Name,Company\nAnn,Acme\n");
    } else if (kind == QLatin1String("damaged") || kind == QLatin1String("truncated")) {
        QVERIFY(admin::backUpTo(nullptr, path));
        QByteArray bytes = readBytes(path);
        // The copy must be longer than four 4096-byte pages, so the damage leaves the first two
        // pages and the last page intact.
        QVERIFY(bytes.size() > 4 * 4096);
        if (kind == QLatin1String("damaged"))
            bytes.replace(2 * 4096, bytes.size() - 3 * 4096, QByteArray(bytes.size() - 3 * 4096, '\x55'));
        else
            bytes.truncate(bytes.size() / 2);
        writeBytes(path, bytes);
    } else if (kind == QLatin1String("foreign")) {
        makeSqliteFile(path, {QStringLiteral("create table Notes (Text)")});
    } else if (kind == QLatin1String("newer")) {
        QVERIFY(admin::backUpTo(nullptr, path));
        // Reopens the valid backup and marks it one schema version past the newest restorable one.
        makeSqliteFile(
            path, {QStringLiteral("delete from SchemaVersion"),
                   QStringLiteral("insert into SchemaVersion values (%1)").arg(data::kNewestRestorableSchema + 1)});
    }
    ui::MessageBox::clearShown();
    QVERIFY(!admin::restoreFrom(nullptr, path));
    QCOMPARE(ui::MessageBox::shown().size(), 1); // refused before the confirmation
    QVERIFY2(ui::MessageBox::lastText().contains(message), qPrintable(ui::MessageBox::lastText()));
    // A refused file leaves both the data and the folder as they were: no client is lost and no
    // pre-restore copy is made.
    QCOMPARE(clients(), 2);
    const QFileInfo database(m_db->databaseFile());
    QVERIFY(database.dir().entryList({database.fileName() + QStringLiteral(".before-restore-*")}).isEmpty());
}

void BackupTest::backupToAFolderThatCannotBeWrittenSaysSo()
{
    if (!onFile())
        QSKIP("the database is not a file");
    ui::MessageBox::clearShown();
    // The folder does not exist, so the copy cannot be written.
    QVERIFY(!admin::backUpTo(nullptr, m_db->folder() + QStringLiteral("/no-such-folder/copy.db")));
    QVERIFY2(ui::MessageBox::lastText().contains(QStringLiteral("could not be backed up")),
             qPrintable(ui::MessageBox::lastText()));
}

void BackupTest::serverBackupThenRestoreKeepsThePreviousData()
{
    if (onFile())
        QSKIP("needs the suite's PostgreSQL server");
    // Spelled as some desks' data sources spell the keys; the connection reads them all.
    useServerDataSource(*m_db, QStringLiteral("Server=%1\nPort=%2\nDatabase=%3\nUID=%4\nSSLmode=disable\n")
                                   .arg(qEnvironmentVariable("QV_TEST_PGHOST"), qEnvironmentVariable("QV_TEST_PGPORT"),
                                        m_db->serverDatabase(), qEnvironmentVariable("QV_TEST_PGUSER")));
    const QString dump = m_db->folder() + QStringLiteral("/copy.dump");
    QVERIFY2(admin::backUpTo(nullptr, dump), qPrintable(ui::MessageBox::lastText()));
    QCOMPARE(data::checkBackupFile(dump), std::nullopt);
    m_db->addClient(QStringLiteral("Carl"), QStringLiteral("Cee"));
    QCOMPARE(clients(), 3);

    ui::MessageBox::clearShown();
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Yes);
    QVERIFY2(admin::restoreFrom(nullptr, dump), qPrintable(ui::MessageBox::lastText()));
    QCOMPARE(clients(), 2);
    const QStringList kept =
        QDir(m_db->folder()).entryList({QStringLiteral("copy.dump.before-restore-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    // Here the message is matched by the file name alone, not the full native path.
    QVERIFY(ui::MessageBox::lastText().contains(kept.first()));
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Yes);
    QVERIFY(admin::restoreFrom(nullptr, m_db->folder() + u'/' + kept.first()));
    QCOMPARE(clients(), 3);
}

void BackupTest::serverToolsConnectAsTheProgramDoes_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("passwordFile");
    QTest::addColumn<QStringList>("expectedAtServer"); // the program's password, then the dump's
    QTest::addColumn<QString>("dumpFailure");
    QTest::newRow("password typed when asked") << QString() << false << QStringList{"secret", "secret"} << "";
    QTest::newRow("password file named by the extra options")
        << QStringLiteral("pqopt={passfile=PASSFILE}\n") << true << QStringList{"secret", "secret"} << "";
    QTest::newRow("encryption insisted on") << QStringLiteral("SSLmode=require\n") << false << QStringList{} << "SSL";
}

// A server stand-in asks for the password and shows which one arrived: the dump tool
// must reach the server the program reaches, as the program does.
void BackupTest::serverToolsConnectAsTheProgramDoes()
{
    QFETCH(QString, keys);
    QFETCH(bool, passwordFile);
    QFETCH(QStringList, expectedAtServer);
    QFETCH(QString, dumpFailure);
    FakeServer server(FakeServer::Behaviour::AsksForPassword, QStringLiteral("secret"));
    QTemporaryDir home;
    const QString passfile = home.filePath(QStringLiteral("pgpass"));
    writeBytes(passfile, QStringLiteral("127.0.0.1:%1:*:sales:secret\n").arg(server.port()).toUtf8());
    QFile::setPermissions(passfile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Nothing from the machine's own password file.
    qputenv("PGPASSFILE", QFile::encodeName(home.filePath(QStringLiteral("none"))));
    useServerDataSource(
        *m_db, QStringLiteral("Servername=127.0.0.1\nPort=%1\nDatabase=sales\nUsername=sales\n").arg(server.port()) +
                   QString(keys).replace(QStringLiteral("PASSFILE"), passfile));
    int asked = 0;
    // Counts how often the program asks for the password, and always answers secret.
    data::setServerPasswordPrompt([&asked](const QString&, const QString&) -> std::optional<QString> {
        ++asked;
        return QStringLiteral("secret");
    });
    // Drops any password remembered from an earlier row, so the count starts fresh.
    data::forgetServerPassword();
    // The program's own connection: the stand-in takes the password, then ends the session.
    ui::MessageBox::clearShown();
    QVERIFY(!admin::backUpTo(nullptr, m_db->folder() + QStringLiteral("/copy.dump")));
    // The typed-password row asks once. In the password-file row libpq supplies the password. When
    // SSL is insisted on, the connection fails before any password is sought, so both of the
    // latter give 0.
    QCOMPARE(asked, passwordFile || !dumpFailure.isEmpty() ? 0 : 1);
    // The dump itself, past the program's check.
    const data::BackupOutcome outcome =
        data::backUpDatabase(m_db->folder() + QStringLiteral("/copy.dump"), [](int) { return true; });
    // Resets the prompt and the remembered password before any check can fail, so later tests do
    // not inherit them.
    data::setServerPasswordPrompt({});
    data::forgetServerPassword();
    qunsetenv("PGPASSFILE");
    QVERIFY(!outcome.done);
    QVERIFY2(outcome.failure.contains(dumpFailure), qPrintable(outcome.failure));
    // The row expects secret twice, once from the program's connection and once from the dump
    // tool, and none when SSL is required.
    QCOMPARE(server.passwordsReceived(), expectedAtServer);
    // No partial dump file may remain after a failed dump.
    QVERIFY(!QFileInfo::exists(m_db->folder() + QStringLiteral("/copy.dump")));
}

QTEST_MAIN(BackupTest)
#include "test_backup.moc"
