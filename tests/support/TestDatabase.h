#pragma once

#include "data/RecordSet.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

// A throw-away database behind a throw-away ODBC configuration: ODBCSYSINI and
// ODBCINI point into a temporary folder, so the machine's own /etc/odbc.ini is
// never read or written. The shared connection is configured to use it.
class TestDatabase {
public:
    struct Options {
        bool seedRows = true;   // countries, cities, statuses of the shipped database
        bool forceOdbc = false; // every statement through QODBC instead of QSQLITE
        bool createFile = true;
        bool registerDataSource = true;
    };

    TestDatabase();
    explicit TestDatabase(const Options& options);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    static QString adminPassword() { return QStringLiteral("first-admin-pass"); }

    // Where the database file lives; the ODBC configuration files are shared by
    // every fixture of the process (systemIniFile(), userIniFile()).
    QString folder() const { return m_dir.path(); }
    QString databaseFile() const;
    QString systemIniFile() const;
    QString userIniFile() const;

    // Runs one statement on its own connection scope (for arranging and checking).
    qint64 execute(const QString& sql, const QVariantList& params = {});
    data::RecordSet query(const QString& sql, const QVariantList& params = {});
    qint64 count(const QString& sql, const QVariantList& params = {});
    // Adds a client with the few columns a test cares about; returns its ClientID.
    qint64 addClient(const QString& name, const QString& company, qint16 statusId = 1, qint16 cityId = 20);

    static QString sqliteOdbcDriverPath();
    // Makes unixODBC read the ini files again after a test changed them behind its back.
    static void reloadOdbcConfiguration();

private:
    void writeOdbcConfiguration(bool registerDataSource);
    QTemporaryDir m_dir;
    QByteArray m_oldSysIni;
    QByteArray m_oldIni;
};

// Quiet message boxes and non-blocking modal screens for widget tests.
void prepareWidgetTests();
