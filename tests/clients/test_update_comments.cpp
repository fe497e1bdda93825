/*
 * Drives the update-comments dialog against a fresh test database for each test, with the clock
 * pinned at 12 Mar 2007 10:41:07 so every stamp the dialog writes is predictable. Each test opens
 * the dialog through open() with the values from target(), changes its widgets, then saves or
 * closes it. It then checks three things: the Comments text read back by storedLog(), the other
 * ClientDetails columns, and the interactionRecorded signal caught by a QSignalSpy. The dialog
 * deletes itself after a save or a close, so tests hold it in a QPointer and wait for it to turn
 * null; a test whose dialog stays open deletes it itself.
 */
#include "clients/frmUpdateComments.h"
#include "core/Clock.h"
#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"
#include "ui/Pickers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

using namespace clients;

namespace {

// The log init() stores before every test; each save must keep it whole below the new block, and
// it ends in the empty line that separates blocks.
const QString kStoredLog = QStringLiteral("CLIENT ADDED BY :admin\r\nDATE :09 Mar 2007     TIME : 3:07:45 PM\r\n"
                                          "Follow Up date: 12 Mar 2007    Follow Up Time : 10:30 AM\r\n"
                                          "Asked for a price list\r\n\r\n");
// The stamp line every new block carries, matching the clock init() fixes; it has two blanks after
// each colon, unlike the stamp line of the stored block.
const QString kStampLines = QStringLiteral("DATE :  12 Mar 2007    TIME :  10:41:07 AM\r\n");

} // namespace

class UpdateCommentsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensWithTheClientsCurrentValues();
    void recordsCommentOrEventBlock_data();
    void recordsCommentOrEventBlock();
    void twoInARowStackNewestFirst();
    void clearedTimeIsNotWritten();
    void firstClickOnTimeProposesThePresentTime();
    void closeBoxRecordsNothing();
    void databaseFailureKeepsTheTypedComment();

private:
    // Opens the dialog for the test client; the dialog deletes itself when done.
    QPointer<frmUpdateComments> open(const core::InteractionTarget& target);
    // Follow-up date, time and status match what init() writes, so a dialog left unchanged saves
    // the client's current values.
    core::InteractionTarget target() const;
    // Reads the Comments column from the database each time, so checks see what was committed
    // rather than what the dialog holds.
    QString storedLog() const;

    // Recreated in init() and dropped in cleanup(), so no test sees another test's rows or a
    // renamed table.
    std::unique_ptr<TestDatabase> m_db;
    qint64 m_client = 0;
};

void UpdateCommentsTest::initTestCase()
{
    prepareWidgetTests();
    // The user name every expected block shows after ADDED BY or CHANGED BY.
    data::CurrentUser().userName = QStringLiteral("sales1");
}

void UpdateCommentsTest::init()
{
    // Set before any dialog exists, so both the stamp in kStampLines and the present time the time
    // editor proposes are 10:41:07.
    core::Clock::setFixed(QDateTime(QDate(2007, 3, 12), QTime(10, 41, 7)));
    // Empties the record of shown message boxes, so databaseFailureKeepsTheTypedComment counts
    // only its own.
    ui::MessageBox::clearShown();
    m_db = std::make_unique<TestDatabase>();
    m_client = m_db->addClient(QStringLiteral("Sample Client"), QStringLiteral("Acme"), 2);
    // Gives the client the stored log plus the same follow-up date and time that target() passes
    // in.
    m_db->execute(QStringLiteral("update ClientDetails set Comments=?, FollowUpOn='2007-03-12', "
                                 "FollowUpTime='10:30:00' where ClientID=?"),
                  {kStoredLog, m_client});
}

void UpdateCommentsTest::cleanup()
{
    m_db.reset();
    core::Clock::reset();
}

QPointer<frmUpdateComments> UpdateCommentsTest::open(const core::InteractionTarget& target)
{
    // No parent is given; the dialog's own save and close handling deletes it, and the returned
    // QPointer turns null when that happens.
    auto* dialog = new frmUpdateComments(target);
    // Shown rather than run modally, so the test keeps control and drives the widgets itself.
    dialog->show();
    return dialog;
}

core::InteractionTarget UpdateCommentsTest::target() const
{
    return {m_client, QDate(2007, 3, 12), QTime(10, 30), QStringLiteral("Contacted")};
}

QString UpdateCommentsTest::storedLog() const
{
    return m_db->query(QStringLiteral("select Comments from ClientDetails where ClientID=?"), {m_client})
        .text(QStringLiteral("Comments"));
}

void UpdateCommentsTest::opensWithTheClientsCurrentValues()
{
    QPointer<frmUpdateComments> dialog = open(target());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("UPDATE COMMENTS"));
    // The comment box starts empty although the client has a stored log; typed text becomes a new
    // block on top of that log.
    QVERIFY(dialog->txtUpdateComments()->toPlainText().isEmpty());
    QCOMPARE(dialog->dtFUO()->value(), std::optional(QDate(2007, 3, 12)));
    QCOMPARE(dialog->dtFUOtime()->value(), std::optional(QTime(10, 30)));
    QCOMPARE(dialog->cmbEditStatus()->currentText(), QStringLiteral("Contacted"));
    // More than one entry shows the whole status list was loaded, not just the current status.
    QVERIFY(dialog->cmbEditStatus()->count() > 1);
    // Loading the lists must not leave a database connection open.
    QVERIFY(!data::isConnectionOpen());
    // The dialog was neither saved nor closed, so it still exists and the test deletes it.
    delete dialog;
}

void UpdateCommentsTest::recordsCommentOrEventBlock_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("block");
    // Every row's block continues the same way: the stamp, the chosen status, then the new
    // follow-up date and time as the dialog formats them, 15 Mar 2007 and 11:00 AM.
    const QString head = kStampLines + QStringLiteral("STATUS : Interested\r\n"
                                                      "Follow up date : 15 Mar 2007   Follow Up time : 11:00 AM");
    // Quotes, an apostrophe and a hash must be stored exactly as typed.
    QTest::newRow("comment") << QStringLiteral("Sent the price list, said \"it's #1\"")
                             << QStringLiteral("COMMENTS ADDED BY :sales1\r\n") + head +
                                    QStringLiteral("\r\nSent the price list, said \"it's #1\"");
    // The box's LF line break is stored as CR LF, like the rest of the log.
    QTest::newRow("several lines") << QStringLiteral("first line\nsecond line")
                                   << QStringLiteral("COMMENTS ADDED BY :sales1\r\n") + head +
                                          QStringLiteral("\r\nfirst line\r\nsecond line");
    // With nothing typed, the block is headed EVENT CHANGED instead of COMMENTS ADDED and ends at
    // the follow-up line.
    QTest::newRow("no comment") << QString() << QStringLiteral("EVENT CHANGED BY :sales1\r\n") + head;
}

void UpdateCommentsTest::recordsCommentOrEventBlock()
{
    QFETCH(QString, typed);
    QFETCH(QString, block);
    QPointer<frmUpdateComments> dialog = open(target());
    // Set up before any change, so it catches a signal emitted during the click.
    QSignalSpy recorded(dialog.data(), &frmUpdateComments::interactionRecorded);
    dialog->txtUpdateComments()->setPlainText(typed);
    dialog->dtFUO()->setValue(QDate(2007, 3, 15));
    dialog->dtFUOtime()->setValue(QTime(11, 0));
    dialog->cmbEditStatus()->setCurrentText(QStringLiteral("Interested"));
    // A real mouse click on the save button, taking the same path as the user's click.
    QTest::mouseClick(dialog->cmdNewComment(), Qt::LeftButton);

    // The new block goes on top, one empty line (CR LF CR LF) above the stored log.
    const QString expectedLog = block + QStringLiteral("\r\n\r\n") + kStoredLog;
    QCOMPARE(storedLog(), expectedLog);
    QCOMPARE(recorded.count(), 1);
    // The signal's single argument is a RecordedInteraction, read back out of its QVariant.
    const auto result = recorded.at(0).at(0).value<core::RecordedInteraction>();
    QCOMPARE(result.log, expectedLog);
    QCOMPARE(result.statusText, QStringLiteral("Interested"));
    QCOMPARE(result.followUpOn, std::optional(QDate(2007, 3, 15)));
    QCOMPARE(result.followUpTime, std::optional(QTime(11, 0)));
    // The date of change is today by the fixed clock, not the follow-up date.
    QCOMPARE(result.dateOfChange, QDate(2007, 3, 12));

    const data::RecordSet row = m_db->query(QStringLiteral("select * from ClientDetails where ClientID=?"), {m_client});
    // The status is stored by its ID; in the test database Interested has ID 3.
    QCOMPARE(row.text(QStringLiteral("StatusID")), QStringLiteral("3"));
    QCOMPARE(row.text(QStringLiteral("FollowUpOn")), QStringLiteral("2007-03-15"));
    QCOMPARE(row.text(QStringLiteral("FollowUpTime")), QStringLiteral("11:00:00"));
    // Set to the fixed clock's date; closeBoxRecordsNothing checks that it stays null when nothing
    // is saved.
    QCOMPARE(row.text(QStringLiteral("LastModifiedOn")), QStringLiteral("2007-03-12"));
    QVERIFY(!dialog->isVisible());
    QVERIFY(!data::isConnectionOpen());
    // Deletion is deferred, so QTRY_VERIFY runs the event loop until the QPointer reads null or
    // its timeout passes.
    QTRY_VERIFY(dialog.isNull());
}

void UpdateCommentsTest::twoInARowStackNewestFirst()
{
    // Both saves go to the same client, one after the other, and the second must build on the log
    // the first one wrote.
    for (const QString& comment : {QStringLiteral("earlier"), QStringLiteral("later")}) {
        QPointer<frmUpdateComments> dialog = open(target());
        dialog->txtUpdateComments()->setPlainText(comment);
        dialog->cmdNewComment()->click();
    }
    const QString log = storedLog();
    // Where the later block's comment ends and, after the empty line, the earlier block begins.
    const qsizetype later = log.indexOf(QStringLiteral("\r\nlater\r\n\r\nCOMMENTS ADDED BY :sales1\r\n"));
    QVERIFY2(later > 0, qPrintable(log));
    QVERIFY(log.startsWith(QStringLiteral("COMMENTS ADDED BY :sales1")));
    // The earlier block lies after the later one and directly above the stored log, so blocks run
    // newest first.
    QVERIFY(log.indexOf(QStringLiteral("\r\nearlier\r\n\r\nCLIENT ADDED BY :admin")) > later);
    QVERIFY(log.endsWith(kStoredLog));
}

void UpdateCommentsTest::clearedTimeIsNotWritten()
{
    QPointer<frmUpdateComments> dialog = open(target());
    QSignalSpy recorded(dialog.data(), &frmUpdateComments::interactionRecorded);
    // Leaves the time editor with no value, while the date and status keep what the dialog opened
    // with.
    dialog->dtFUOtime()->clearValue();
    dialog->cmdNewComment()->click();

    // Nothing was typed, so this is an EVENT CHANGED block; the time label is followed by nothing,
    // and the stored block follows after the empty line.
    QVERIFY(storedLog().startsWith(QStringLiteral("EVENT CHANGED BY :sales1\r\n") + kStampLines +
                                   QStringLiteral("STATUS : Contacted\r\nFollow up date : 12 Mar 2007   "
                                                  "Follow Up time : \r\n\r\nCLIENT ADDED BY")));
    // An empty time is not written: the column keeps the 10:30:00 that init() stored.
    QCOMPARE(m_db->query(QStringLiteral("select FollowUpTime from ClientDetails where ClientID=?"), {m_client})
                 .text(QStringLiteral("FollowUpTime")),
             QStringLiteral("10:30:00"));
    QCOMPARE(recorded.count(), 1);
    // The signal reports no follow-up time, even though the column kept its old value.
    QVERIFY(!recorded.at(0).at(0).value<core::RecordedInteraction>().followUpTime);
}

void UpdateCommentsTest::firstClickOnTimeProposesThePresentTime()
{
    QPointer<frmUpdateComments> dialog = open(target());
    // A click on the shown time reaches the editor's inner text field, as the user's does.
    auto* shownTime = dialog->dtFUOtime()->editor()->findChild<QLineEdit*>();
    QVERIFY(shownTime);
    QTest::mouseClick(shownTime, Qt::LeftButton);
    // The first click fills in the fixed present time, 10:41:07, replacing the 10:30 the dialog
    // opened with.
    QCOMPARE(dialog->dtFUOtime()->value(), std::optional(QTime(10, 41, 7)));
    // Adjusting from there is kept by later clicks.
    dialog->dtFUOtime()->setValue(QTime(16, 0));
    // Once the time has been set, neither a click on the inner field nor one on the editor itself
    // may replace it.
    QTest::mouseClick(shownTime, Qt::LeftButton);
    QTest::mouseClick(dialog->dtFUOtime()->editor(), Qt::LeftButton);
    QCOMPARE(dialog->dtFUOtime()->value(), std::optional(QTime(16, 0)));
    // Still open after the checks, so the test deletes it.
    delete dialog;
}

void UpdateCommentsTest::closeBoxRecordsNothing()
{
    QPointer<frmUpdateComments> dialog = open(target());
    QSignalSpy recorded(dialog.data(), &frmUpdateComments::interactionRecorded);
    dialog->txtUpdateComments()->setPlainText(QStringLiteral("never stored"));
    // Closing without saving must write nothing and emit nothing.
    dialog->close();
    QCOMPARE(recorded.count(), 0);
    QCOMPARE(storedLog(), kStoredLog);
    // A null LastModifiedOn shows that no update touched the row.
    QCOMPARE(m_db->query(QStringLiteral("select LastModifiedOn from ClientDetails where ClientID=?"), {m_client})
                 .isNull(QStringLiteral("LastModifiedOn")),
             true);
    // The dialog deletes itself after a close, just as after a save.
    QTRY_VERIFY(dialog.isNull());
}

void UpdateCommentsTest::databaseFailureKeepsTheTypedComment()
{
    QPointer<frmUpdateComments> dialog = open(target());
    QSignalSpy recorded(dialog.data(), &frmUpdateComments::interactionRecorded);
    dialog->txtUpdateComments()->setPlainText(QStringLiteral("typed with care"));
    // With the table gone the statement fails with the driver's text.
    m_db->execute(QStringLiteral("alter table ClientDetails rename to ClientDetailsAway"));
    dialog->cmdNewComment()->click();

    // A failed save emits nothing, keeps the dialog open with the typed comment, and still closes
    // the connection.
    QCOMPARE(recorded.count(), 0);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->txtUpdateComments()->toPlainText(), QStringLiteral("typed with care"));
    QVERIFY(!data::isConnectionOpen());
    // Exactly one message box reports the failure.
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    // The driver's own words go with the program's explanation; PostgreSQL names the
    // table in lower case.
    QVERIFY(ui::MessageBox::shown().constLast().detail.contains(QStringLiteral("ClientDetails"), Qt::CaseInsensitive));
    // The table is renamed back so storedLog() can read it; the unchanged log shows the failed
    // save wrote nothing.
    m_db->execute(QStringLiteral("alter table ClientDetailsAway rename to ClientDetails"));
    QCOMPARE(storedLog(), kStoredLog);
    // The dialog stayed open after the failure, so the test deletes it.
    delete dialog;
}

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(UpdateCommentsTest)
#include "test_update_comments.moc"
