/*
 * Checks how client search results and client notes are read back from a test database. Each test
 * creates a TestDatabase, opens a ConnectionScope and calls readClientResults,
 * clientResultsStatement or readClientNotes. The helper readAll flattens every result row into one
 * pipe-separated byte line, so a whole row can be compared with a single string. The driver test
 * runs once on the native SQLite driver and once through ODBC. The index test reads SQLite's query
 * plan, so it is skipped on PostgreSQL.
 */
#include "data/clients/ClientResults.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/TableRows.h"
#include "support/TestDatabase.h"

#include <QTest>

// Registers SearchField with Qt's metatype system, so prefixSearchesUseAnIndex_data can use it as
// a column type and QFETCH can read it back.
Q_DECLARE_METATYPE(data::SearchField)

class ClientResultsTest : public QObject {
    Q_OBJECT
private slots:
    void bothDriversReadTheSameTexts_data();
    void bothDriversReadTheSameTexts();
    void prefixSearchesUseAnIndex_data();
    void prefixSearchesUseAnIndex();
    void notesOfAMissingClientAreNoValue();
};

namespace {

// Opens its own ConnectionScope and runs the filter through readClientResults. Each row becomes
// one line holding every column from 0 up to ResultColumn::Count, with each field followed by '|'.
// A field with no data is written as "<null>", so a row whose first field is null and whose second
// is "1" starts "<null>|1|".
QList<QByteArray> readAll(const data::SearchFilter& filter)
{
    QList<QByteArray> rows;
    data::ConnectionScope connection;
    data::readClientResults(connection, filter, [&](const data::ClientResultTexts& row) {
        QByteArray line;
        for (int field = 0; field < data::ResultColumn::Count; ++field)
            line += (row[field].data() ? row[field].toByteArray() : QByteArray("<null>")) + '|';
        rows << line;
    });
    return rows;
}

} // namespace

void ClientResultsTest::bothDriversReadTheSameTexts_data()
{
    QTest::addColumn<bool>("forceOdbc");
    QTest::newRow("native SQLite") << false;
    QTest::newRow("ODBC") << true;
}

void ClientResultsTest::bothDriversReadTheSameTexts()
{
    QFETCH(bool, forceOdbc);
    // The row's forceOdbc value is passed to TestDatabase, so the insert below and the read
    // through readAll both go through that driver.
    TestDatabase db({.forceOdbc = forceOdbc});
    {
        // Written through whichever driver the test uses, with the shared value helpers.
        data::ConnectionScope connection;
        data::insertRow(QStringLiteral("ClientDetails"),
                        {"ClientName", "Company", "StatusID", "City", "FollowUpOn", "FollowUpTime", "Email"},
                        {QStringLiteral("Zoë O'Brien"), QStringLiteral("Ñandú & Co"), 1, 20,
                         data::sqlDate(QDate(2007, 3, 5)), data::sqlTime(QTime(15, 7)), data::nullText()});
    }
    // The Contains search uses text with an apostrophe, so the quote has to survive as a search
    // value. In the expected line, status 1 reads back as "New Lead" and city 20 as
    // "Bangalore|India". The date comes back as 2007-03-05, the time as 15:07:00, and the null
    // Email as "<null>".
    const QList<QByteArray> rows =
        readAll({{{data::SearchField::ClientName, data::SearchMatch::Contains, {QStringLiteral("O'Brien")}}}});
    QCOMPARE(rows.size(), 1);
    // In grid order; the blank and row-number columns are not read. The row has not
    // been changed since it was added (version 0), and nobody owns it.
    QCOMPARE(rows.first(),
             QStringLiteral("<null>|<null>|1|Zoë O'Brien|Ñandú & Co|New Lead|2007-03-05|<null>|<null>|<null>|<null>|"
                            "<null>|<null>|Bangalore|India|<null>|<null>|<null>|15:07:00|0|<null>|")
                 .toUtf8());
}

void ClientResultsTest::prefixSearchesUseAnIndex_data()
{
    QTest::addColumn<data::SearchField>("field");
    QTest::addColumn<QString>("index");
    QTest::newRow("company") << data::SearchField::Company << QStringLiteral("ix_client_company");
    QTest::newRow("designation") << data::SearchField::Designation << QStringLiteral("ix_client_designation");
    QTest::newRow("phone") << data::SearchField::Phone << QStringLiteral("ix_client_phone");
}

void ClientResultsTest::prefixSearchesUseAnIndex()
{
    // EXPLAIN QUERY PLAN is SQLite syntax, so this check applies only when the test database is a
    // SQLite file.
    if (TestDatabase::onPostgreSql())
        QSKIP("SQLite's query plan; the server's is shown by the benchmark");
    QFETCH(data::SearchField, field);
    QFETCH(QString, index);
    TestDatabase db;
    // An escaped character in the typed text keeps the index in use.
    const data::SearchFilter filter{{{field, data::SearchMatch::Prefix, {QStringLiteral("ac_me")}}}};
    QString plan;
    data::ConnectionScope connection;
    const data::BoundSql statement = data::clientResultsStatement(filter);
    // Runs the results query's own text and bound values behind EXPLAIN QUERY PLAN. Column 3 of
    // each plan row is SQLite's detail text. Each detail is collected on its own line, so a
    // failure prints the whole plan.
    data::forEachRow(QStringLiteral("EXPLAIN QUERY PLAN ") + statement.text, statement.values,
                     [&](const data::RowReader& row) { plan += row.value(3).toString() + u'\n'; });
    // Passes when any plan step names the row's index after "USING INDEX". The underscore in
    // "ac_me" is a LIKE wildcard, so the query must escape it and still choose the index.
    QVERIFY2(plan.contains(QStringLiteral("USING INDEX ") + index), qPrintable(plan));
}

void ClientResultsTest::notesOfAMissingClientAreNoValue()
{
    TestDatabase db;
    const qint64 id = db.addClient(QStringLiteral("A"), QStringLiteral("B"));
    data::ConnectionScope connection;
    // readClientNotes takes the client id as text. A client that exists but has no description
    // gives a value whose companyDescription is empty. An id one past the only client, or text
    // that is not a number, gives no value at all.
    const auto notes = data::readClientNotes(connection, QString::number(id));
    QVERIFY(notes.has_value());
    QCOMPARE(notes->companyDescription, QString());
    QVERIFY(!data::readClientNotes(connection, QString::number(id + 1)).has_value());
    QVERIFY(!data::readClientNotes(connection, QStringLiteral("not a number")).has_value());
}

// Runs the test object without a GUI application, since only the data layer is exercised.
QTEST_GUILESS_MAIN(ClientResultsTest)
#include "test_client_results.moc"
