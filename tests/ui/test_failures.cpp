/*
 * Checks ui::runReportingFailures, which runs a piece of database work and reports a thrown
 * DbError in a message box. The data-driven test throws chosen driver texts and compares the one
 * recorded box's text, detail and icon. It also checks that the connection opened inside the work
 * is closed again. The cursor test records the override cursor from inside the work and expects it
 * gone afterwards, whether the work threw or not.
 */
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "support/TestDatabase.h"
#include "ui/Failures.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

class FailuresTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prepareWidgetTests(); }
    // The record of shown message boxes is emptied before each test row, so the counts checked
    // below start at zero.
    void init() { ui::MessageBox::clearShown(); }

    void failureIsShownInTheProgramsWordsWithTheDriversAsDetail_data();
    void failureIsShownInTheProgramsWordsWithTheDriversAsDetail();
    void waitCursorLastsForTheWorkOnly_data();
    void waitCursorLastsForTheWorkOnly();
};

void FailuresTest::failureIsShownInTheProgramsWordsWithTheDriversAsDetail_data()
{
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedDetail");
    // A driver text the program recognizes gets the program's own explanation, and the driver's
    // words are kept as the detail.
    QTest::newRow("locked") << "database is locked"
                            << "The database is in use by another program or user. Nothing was saved. Try again in "
                               "a moment."
                            << "database is locked";
    // The expected text is taken from data::failureMessage instead of being written out, so this
    // row follows any rewording of that message.
    QTest::newRow("server restart") << "FATAL:  terminating connection due to administrator command"
                                    << data::failureMessage(data::DbFailure::ConnectionLost)
                                    << "FATAL:  terminating connection due to administrator command";
    // Without a better explanation the driver's text is the message itself.
    QTest::newRow("unexplained") << "near \"form\": syntax error"
                                 << "The database reported an error:\nnear \"form\": syntax error" << QString();
}

void FailuresTest::failureIsShownInTheProgramsWordsWithTheDriversAsDetail()
{
    QFETCH(QString, driverText);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedDetail);
    TestDatabase db;
    // ConnectionScope's destructor runs as the exception leaves the lambda; the check below
    // expects no connection to be left open after that.
    const bool worked = ui::runReportingFailures(nullptr, [&] {
        data::ConnectionScope connection;
        throw data::DbError(driverText);
    });
    // runReportingFailures returns false when the work threw.
    QVERIFY(!worked);
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    const ui::MessageBox::Shown& shown = ui::MessageBox::shown().constFirst();
    QCOMPARE(shown.text, expectedText);
    QCOMPARE(shown.detail, expectedDetail);
    QCOMPARE(shown.icon, ui::MessageBox::Icon::Critical);
}

void FailuresTest::waitCursorLastsForTheWorkOnly_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("work done") << false;
    QTest::newRow("work failed") << true;
}

void FailuresTest::waitCursorLastsForTheWorkOnly()
{
    QFETCH(bool, fails);
    TestDatabase db;
    // Starts as ArrowCursor so that a run in which the work never executes fails the WaitCursor
    // comparison.
    Qt::CursorShape during = Qt::ArrowCursor;
    ui::runReportingFailures(nullptr, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        during = cursor ? cursor->shape() : Qt::ArrowCursor;
        if (fails)
            throw data::DbError(QStringLiteral("database is locked"));
    });
    QCOMPARE(during, Qt::WaitCursor);
    // The override must be removed on both rows, including when the exception was caught and
    // reported.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(ui::MessageBox::shown().size(), fails ? 1 : 0);
}

QTEST_MAIN(FailuresTest)
#include "test_failures.moc"
