/*
 * Feeds error texts, worded as SQLite, PostgreSQL and the ODBC and Qt layers produce them, to
 * classifyFailure and to DbError's constructor. Both are expected to sort each text into the same
 * DbFailure kind, and the error keeps the text unchanged. A second test checks that failureMessage
 * gives no text for Other and a distinct, non-empty text for each listed kind.
 */
#include "data/engine/DbError.h"
#include "data/engine/DbFailure.h"

#include <QTest>

// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need for a
// column of this type.
Q_DECLARE_METATYPE(data::DbFailure)

class DbFailureTest : public QObject {
    Q_OBJECT
private slots:
    void driverTextsSortIntoTheirKind_data();
    void driverTextsSortIntoTheirKind();
    void everyKnownKindHasItsOwnMessage();
};

void DbFailureTest::driverTextsSortIntoTheirKind_data()
{
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<data::DbFailure>("expected");
    using F = data::DbFailure;
    // Texts as the drivers really word them, with the prefixes the layers add.
    QTest::newRow("sqlite locked") << "database is locked" << F::Busy;
    QTest::newRow("sqlite locked via ODBC")
        << "[SQLite]database is locked (5) QODBC: Unable to execute statement" << F::Busy;
    QTest::newRow("sqlite table locked") << "database table is locked" << F::Busy;
    QTest::newRow("postgres lock wait") << "ERROR:  could not obtain lock on row in relation \"clientdetails\""
                                        << F::Busy;
    QTest::newRow("sqlite read-only") << "attempt to write a readonly database Unable to fetch row" << F::ReadOnly;
    QTest::newRow("postgres read-only") << "ERROR:  cannot execute UPDATE in a read-only transaction" << F::ReadOnly;
    // A termination and a closed connection in one text, sorted as a lost connection.
    QTest::newRow("server restart") << "FATAL:  terminating connection due to administrator command\n"
                                       "server closed the connection unexpectedly"
                                    << F::ConnectionLost;
    QTest::newRow("server gone") << "server closed the connection unexpectedly\n\tThis probably means the server "
                                    "terminated abnormally"
                                 << F::ConnectionLost;
    QTest::newRow("no connection") << "no connection to the server\n" << F::ConnectionLost;
    QTest::newRow("statement timeout") << "ERROR:  canceling statement due to statement timeout" << F::Timeout;
    // Contains the closed-connection wording too, yet Timeout is expected: the timeout decides
    // when both appear.
    QTest::newRow("statement timeout, then the link cut")
        << "ERROR:  canceling statement due to statement timeout\nserver closed the connection unexpectedly\n\tThis "
           "probably means the server terminated abnormally\n\tbefore or while processing the request.\n(57014) "
           "QPSQL: Unable to create query"
        << F::Timeout;
    QTest::newRow("statement timeout via ODBC")
        << "ERROR: canceling statement due to statement timeout;\nError while executing the query QODBC: Unable to "
           "execute statement"
        << F::Timeout;
    // A refused connection, with the same "connection to server ... failed" opening that the
    // certificate and password rows share.
    QTest::newRow("refused") << "Could not open the database: connection to server at \"127.0.0.1\", port 1 "
                                "failed: Connection refused"
                             << F::ServerUnreachable;
    // libpq's words when the server's certificate is not trusted (SSLmode verify-full):
    // they start as an unreachable server's do.
    QTest::newRow("no authority's certificate")
        << "Could not open the database: connection to server at \"127.0.0.1\", port 5432 failed: root certificate "
           "file \"/home/sales/.postgresql/root.crt\" does not exist\nEither provide the file or change sslmode to "
           "disable server certificate verification."
        << F::CertificateRefused;
    QTest::newRow("untrusted certificate") << "connection to server at \"db.example\" (10.0.0.5), port 5432 failed: "
                                              "SSL error: certificate verify failed"
                                           << F::CertificateRefused;
    // A server name outside the certificate counts as a refused certificate, not as an unreachable
    // server.
    QTest::newRow("name not in certificate")
        << "connection to server at \"10.0.0.5\", port 5432 failed: server certificate for \"db.example\" does not "
           "match host name \"10.0.0.5\""
        << F::CertificateRefused;
    // A timeout while opening means an unreachable server, unlike a statement timeout, which is
    // Timeout.
    QTest::newRow("connect timeout") << "Could not open the database: timeout expired" << F::ServerUnreachable;
    QTest::newRow("wrong password") << "connection to server at \"db\" failed: FATAL:  password authentication "
                                       "failed for user \"sales\""
                                    << F::AccessDenied;
    // libpq's wording when no password was available, sorted with a wrong password as
    // AccessDenied.
    QTest::newRow("no password") << "fe_sendauth: no password supplied" << F::AccessDenied;
    QTest::newRow("missing file") << "unable to open database file Error opening database" << F::MissingFile;
    QTest::newRow("not a database") << "file is not a database Unable to execute statement" << F::DamagedFile;
    QTest::newRow("malformed") << "database disk image is malformed" << F::DamagedFile;
    // A missing program table means the file or server database opened but is not the program's,
    // whether the text comes from SQLite or PostgreSQL.
    QTest::newRow("empty file") << "no such table: logindata Unable to execute statement" << F::NotProgramDatabase;
    QTest::newRow("empty server database") << "ERROR:  relation \"logindata\" does not exist" << F::NotProgramDatabase;
    QTest::newRow("disk full") << "database or disk is full" << F::DiskFull;
    // Upper-case letters still match, so the wording is compared without regard to case.
    QTest::newRow("case of letters") << "DATABASE IS LOCKED" << F::Busy;
    QTest::newRow("unknown") << "near \"form\": syntax error" << F::Other;
    // A value the user typed that happens to read like a failure stays what it is
    // when the driver's own words do not say so.
    QTest::newRow("duplicate") << "ERROR:  duplicate key value violates unique constraint \"city_pkey\"" << F::Other;
}

void DbFailureTest::driverTextsSortIntoTheirKind()
{
    QFETCH(QString, driverText);
    QFETCH(data::DbFailure, expected);
    // The free function and the exception must agree on every row.
    QCOMPARE(data::classifyFailure(driverText), expected);
    // Every failure thrown with the driver's text carries its kind and keeps the text.
    const data::DbError error(driverText);
    QCOMPARE(error.failure(), expected);
    // The text passes through unchanged, prefixes and newlines included.
    QCOMPARE(error.message(), driverText);
}

void DbFailureTest::everyKnownKindHasItsOwnMessage()
{
    using F = data::DbFailure;
    // Other is expected to have no message of its own.
    QVERIFY(data::failureMessage(F::Other).isEmpty());
    QSet<QString> seen;
    // Each of the eleven listed kinds must give a non-empty message that no earlier kind gave;
    // seen catches two kinds sharing a text.
    for (F failure : {F::Busy, F::ReadOnly, F::ConnectionLost, F::Timeout, F::ServerUnreachable, F::CertificateRefused,
                      F::AccessDenied, F::MissingFile, F::DamagedFile, F::NotProgramDatabase, F::DiskFull}) {
        const QString message = data::failureMessage(failure);
        QVERIFY(!message.isEmpty());
        QVERIFY2(!seen.contains(message), qPrintable(message));
        seen.insert(message);
    }
    // Busy's full wording is pinned here, so any change to it has to be matched in this test.
    QCOMPARE(data::failureMessage(F::Busy), QStringLiteral("The database is in use by another program or user. "
                                                           "Nothing was saved. Try again in a moment."));
}

QTEST_GUILESS_MAIN(DbFailureTest)
#include "test_db_failure.moc"
