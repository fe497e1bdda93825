/*
 * Drives the results screen's merge of two client rows from start to finish through its widgets,
 * against a fresh test database for each test. init seeds three clients, two of them
 * near-duplicates whose Comments logs hold dated blocks, and opens the results screen over all of
 * them. openOnRows selects two grid rows with a click and a Ctrl+click, then opens the merge view
 * through the merge button. The tests check which values the view picks, what the database and
 * grid hold afterwards, that the button needs exactly two selected rows, and that a client changed
 * after the view opened is refused once and then merged on a second try.
 */
#include "app/ScreenCatalog.h"
#include "clients/frmMerge.h"
#include "data/accounts/CurrentUser.h"
#include "search/ResultsGrid.h"
#include "search/frmResults.h"
#include "support/GridInput.h"
#include "support/StrictAnswers.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/LogView.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using clients::frmMerge;
using search::frmResults;
namespace ResultColumn = search::ResultColumn;

// Merge Both… on two selected rows of the results screen.
class ResultsMergeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mergeKeepsPickedValuesAndBothLogsInTimeOrder();
    void mergeNeedsExactlyTwoRows();
    void clientChangedMeanwhileIsRefusedWithTheUsualMessage();

private:
    // Returns nullptr when the merge button stays disabled after the selection, so callers QVERIFY
    // the result before using it.
    frmMerge* openOnRows(int first, int second);
    int rowOf(qint64 clientId) const;
    std::unique_ptr<TestDatabase> m_db;
    // Id of the first client added; the merge tests keep this one and merge m_newer into it.
    qint64 m_older = 0;
    qint64 m_newer = 0;
    frmResults* m_screen = nullptr;
};

void ResultsMergeTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
}

void ResultsMergeTest::init()
{
    // The merge stamps its log block with this user name, checked later as "CLIENTS MERGED BY
    // :sales1".
    data::CurrentUser().userName = QStringLiteral("sales1");
    ui::MessageBox::clearShown();
    // Resets the results screen's state, reached through the class, so grid settings from one test
    // do not carry into the next.
    frmResults::state() = {};
    m_db = std::make_unique<TestDatabase>();
    m_older = m_db->addClient(QStringLiteral("A. Buyer"), QStringLiteral("Acme"));
    m_newer = m_db->addClient(QStringLiteral("A Buyer"), QStringLiteral("ACME Ltd"), 2);
    // A client outside the merge, so the grid still lists someone besides the kept client
    // afterwards.
    m_db->addClient(QStringLiteral("Someone else"), QStringLiteral("Other"));
    // The older client gets an empty Email and two log blocks dated 12 and 9 March. The merge must
    // then take the email from the newer client and place the newer client's block between these
    // two.
    m_db->execute(QStringLiteral("update ClientDetails set Email = '', Comments = ? where ClientID = ?"),
                  {QStringLiteral("EVENT CHANGED BY :sales1\r\nDATE :  12 Mar 2007    TIME :  10:00:00 AM\r\nSTATUS : "
                                  "New Lead\r\n\r\nCLIENT ADDED BY :sales1\r\nDATE :09 Mar 2007     TIME : 9:00:00 "
                                  "AM\r\nFollow Up date:     Follow Up Time : \r\nolder\r\n\r\n"),
                   m_older});
    // The newer client's single block is dated 10 March.
    m_db->execute(
        QStringLiteral("update ClientDetails set Email = 'buyer@acme.example', Comments = ? where ClientID = ?"),
        {QStringLiteral("CLIENT ADDED BY :sales2\r\nDATE :10 Mar 2007     TIME : 8:00:00 AM\r\nFollow Up "
                        "date:     Follow Up Time : \r\nnewer\r\n\r\n"),
         m_newer});
    // An empty filter lists every client.
    m_screen = search::showResults({});
}

void ResultsMergeTest::cleanup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmMerge*>(widget))
            widget->close();
    }
    ui::Screens::closeAll();
    // Widgets closed above are destroyed here, before m_db.reset() releases the database they were
    // built on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
}

int ResultsMergeTest::rowOf(qint64 clientId) const
{
    // Finds the row by the client id shown as text; the merge test expects 0 for a client no
    // longer listed.
    return search::findClientRow(m_screen->grid(), QString::number(clientId));
}

frmMerge* ResultsMergeTest::openOnRows(int first, int second)
{
    // The plain click selects one row and the Ctrl click adds a second, as a user multi-selects.
    clickGridCell(m_screen->grid(), first, ResultColumn::ClientName);
    clickGridCell(m_screen->grid(), second, ResultColumn::ClientName, Qt::ControlModifier);
    if (!m_screen->cmdMerge()->isEnabled())
        return nullptr;
    m_screen->cmdMerge()->click();
    // The merge view is looked up as a child of the results screen.
    return m_screen->findChild<frmMerge*>();
}

void ResultsMergeTest::mergeKeepsPickedValuesAndBothLogsInTimeOrder()
{
    frmMerge* view = openOnRows(rowOf(m_older), rowOf(m_newer));
    QVERIFY(view);
    // Side by side, the kept client's value picked, unless only the other has one.
    QCOMPARE(view->valueButton(QStringLiteral("ClientName"), 0)->text(), QStringLiteral("A. Buyer"));
    QCOMPARE(view->valueButton(QStringLiteral("ClientName"), 1)->text(), QStringLiteral("A Buyer"));
    QVERIFY(view->valueButton(QStringLiteral("ClientName"), 0)->isChecked());
    QVERIFY(view->valueButton(QStringLiteral("Email"), 1)->isChecked());
    QCOMPARE(view->valueButton(QStringLiteral("StatusID"), 1)->text(), QStringLiteral("Contacted"));
    QVERIFY(!view->valueButton(QStringLiteral("OwnerID"), 0)); // a normal user's view
    // Picks the newer client's company over the default, which is checked below as "ACME Ltd".
    QVERIFY(view->pickValue(QStringLiteral("Company"), 1));
    view->cmdMerge()->click();

    // No message shown means the merge went through; on failure the last message text is printed.
    QVERIFY2(ui::MessageBox::shown().isEmpty(), qPrintable(ui::MessageBox::lastText()));
    // The merged-away client leaves ClientDetails and is recorded exactly once in DeletedClients.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientID = ?"), {m_newer}), 0);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from DeletedClients where ClientID = ?"), {m_newer}), 1);
    const data::RecordSet kept = m_db->query(
        QStringLiteral("select ClientName, Company, Email, Comments from ClientDetails where ClientID = ?"), {m_older});
    QCOMPARE(kept.text(QStringLiteral("ClientName")), QStringLiteral("A. Buyer"));
    QCOMPARE(kept.text(QStringLiteral("Company")), QStringLiteral("ACME Ltd"));
    QCOMPARE(kept.text(QStringLiteral("Email")), QStringLiteral("buyer@acme.example"));
    // The merge's own block on top, then both logs by their stamps: 12, 10 and 9 March.
    const QString log = kept.text(QStringLiteral("Comments"));
    QVERIFY2(log.startsWith(QStringLiteral("CLIENTS MERGED BY :sales1\r\n")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Merged in : client %1 (A Buyer, ACME Ltd)").arg(m_newer)));
    // The positions give the order of the three dated blocks; twelfth > 0 also shows that
    // something, the merge block, comes before all of them.
    const qsizetype twelfth = log.indexOf(QStringLiteral("12 Mar 2007"));
    const qsizetype tenth = log.indexOf(QStringLiteral("10 Mar 2007"));
    const qsizetype ninth = log.indexOf(QStringLiteral("09 Mar 2007"));
    QVERIFY(twelfth > 0 && twelfth < tenth && tenth < ninth);

    // The grid lost the merged-away row; the kept one shows what was stored.
    QCOMPARE(rowOf(m_newer), 0);
    QCOMPARE(m_screen->grid()->rows(), 3);
    QCOMPARE(m_screen->grid()->textMatrix(rowOf(m_older), ResultColumn::Company), QStringLiteral("ACME Ltd"));
    // The comments box shows exactly the stored log, so the screen reloaded the kept client.
    QCOMPARE(m_screen->txtComments()->logText(), log);
}

void ResultsMergeTest::mergeNeedsExactlyTwoRows()
{
    // One selected row leaves merge disabled, a second enables it, and a third disables it again.
    clickGridCell(m_screen->grid(), 1, ResultColumn::ClientName);
    QVERIFY(!m_screen->cmdMerge()->isEnabled());
    clickGridCell(m_screen->grid(), 2, ResultColumn::ClientName, Qt::ControlModifier);
    QVERIFY(m_screen->cmdMerge()->isEnabled());
    clickGridCell(m_screen->grid(), 3, ResultColumn::ClientName, Qt::ControlModifier);
    QVERIFY(!m_screen->cmdMerge()->isEnabled());
}

void ResultsMergeTest::clientChangedMeanwhileIsRefusedWithTheUsualMessage()
{
    frmMerge* view = openOnRows(rowOf(m_older), rowOf(m_newer));
    QVERIFY(view);
    // Raising RowVersion stands for another user's save after the view loaded; ChangedBy gives the
    // name the message is expected to report.
    m_db->execute(QStringLiteral("update ClientDetails set Phone = '999', RowVersion = RowVersion + 1, ChangedBy = "
                                 "'sales2' where ClientID = ?"),
                  {m_newer});
    view->cmdMerge()->click();
    // Exactly one message is shown, naming the client number and the user from ChangedBy.
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QVERIFY2(
        ui::MessageBox::lastText().contains(
            QStringLiteral("The client with number %1 was changed by sales2 after it was shown here").arg(m_newer)),
        qPrintable(ui::MessageBox::lastText()));
    // Both counts unchanged show that the refused merge neither deleted nor moved anyone.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 3);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from DeletedClients")), 0);
    // The view now shows the stored client, and a second try merges over that.
    QCOMPARE(view->valueButton(QStringLiteral("Phone"), 1)->text(), QStringLiteral("999"));
    // Cleared so that the check after the retry sees only what the retry shows.
    ui::MessageBox::clearShown();
    view->cmdMerge()->click();
    QVERIFY2(ui::MessageBox::shown().isEmpty(), qPrintable(ui::MessageBox::lastText()));
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 2);
}

QTEST_MAIN(ResultsMergeTest)
#include "test_results_merge.moc"
