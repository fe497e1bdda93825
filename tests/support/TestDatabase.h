#pragma once

#include "data/engine/RecordSet.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

// A throw-away database behind a throw-away ODBC configuration: ODBCSYSINI and
// ODBCINI point into a temporary folder, so the machine's own /etc/odbc.ini is
// never read or written. The shared connection is configured to use it.
//
// QV_TEST_ENGINE picks the engine: "sqlite" (the default) makes a file in a temporary
// folder; "postgresql" makes a fresh database on the server that QV_TEST_PGHOST,
// QV_TEST_PGPORT and QV_TEST_PGUSER (a superuser) name, and drops it afterwards.
class TestDatabase {
public:
    struct Options {
        bool seedRows = true;   // countries, cities, statuses of the shipped database
        bool forceOdbc = false; // every statement through QODBC instead of QSQLITE
        bool createFile = true; // the tables and first account (else an empty database)
        bool registerDataSource = true;
    };

    enum class Engine { SQLite, PostgreSQL };
    static Engine engine();
    static bool onPostgreSql() { return engine() == Engine::PostgreSQL; }

    TestDatabase();
    explicit TestDatabase(const Options& options);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    static QString adminPassword() { return QStringLiteral("first-admin-pass"); }

    // Where the database file lives (on PostgreSQL: a scratch folder); the ODBC
    // configuration files are shared by every fixture of the process
    // (systemIniFile(), userIniFile()).
    QString folder() const { return m_dir.path(); }
    QString databaseFile() const;
    // The server database's name; empty on SQLite.
    QString serverDatabase() const { return m_serverDatabase; }
    // The server database as psql and quorvendale-initdb take it ("host=... dbname=...").
    QString serverAddress() const;
    // The ODBC connection string of the server database (any database of the server
    // when given a name), for tests that need a connection of their own.
    static QString serverConnectionString(const QString& database);
    // A connection of its own to the test database, past the program's checks (for
    // arranging old or odd tables, or playing a second user); the caller closes it and
    // removes it with QSqlDatabase::removeDatabase(connectionName).
    QSqlDatabase separateConnection(const QString& connectionName) const;
    // The version the database's tables record, read past the program's checks (which
    // would upgrade them first); 0 for a database without the program's tables.
    int schemaVersion() const;
    // Runs a statement on the server's maintenance database (CREATE/DROP DATABASE,
    // roles); PostgreSQL only.
    static void runOnServer(const QString& sql);
    QString systemIniFile() const;
    QString userIniFile() const;

    // Runs one statement on its own connection scope (for arranging and checking).
    qint64 execute(const QString& sql, const QVariantList& params = {});
    data::RecordSet query(const QString& sql, const QVariantList& params = {});
    qint64 count(const QString& sql, const QVariantList& params = {});
    // Makes every "insert", "update" or "delete" on ClientDetails fail with the given
    // text from now on, as a failing disk or a refusing server would.
    void refuseWrites(const QString& operation, const QString& message);
    void allowWrites(const QString& operation);
    // Adds a client with the few columns a test cares about; returns its ClientID.
    qint64 addClient(const QString& name, const QString& company, qint16 statusId = 1, qint16 cityId = 20);

    static QString sqliteOdbcDriverPath();
    static QString postgreSqlOdbcDriverPath();
    // Makes unixODBC read the ini files again after a test changed them behind its back.
    static void reloadOdbcConfiguration();

private:
    void writeOdbcConfiguration(bool registerDataSource);
    void createServerDatabase();
    void build();
    QTemporaryDir m_dir;
    QString m_serverDatabase;
    QByteArray m_oldSysIni;
    QByteArray m_oldIni;
};

// Quiet message boxes and non-blocking modal screens for widget tests.
void prepareWidgetTests();
