/*
 * Tests the results screen's History window for the client picked in the grid, and restoring an
 * old value from it. Each test starts with a fresh database from init, signed in as sales1. That
 * database holds one client, renamed twice by sales2 and then given a new status. openHistoryOfRow
 * clicks a row's client name and presses History. It returns the frmHistory child of the results
 * screen, or null when the button stays disabled. cleanup closes history windows and screens, and
 * destroys them, before the database is dropped.
 */
#include "app/ScreenCatalog.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/clients/SearchFilter.h"
#include "search/DetailsPanel.h"
#include "search/ResultsGrid.h"
#include "search/frmHistory.h"
#include "search/frmResults.h"
#include "support/GridInput.h"
#include "support/StrictAnswers.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using search::frmHistory;
using search::frmResults;

// The results screen's History… for the shown client, and its "Restore this value".
class ResultsHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsTheShownClientsChangesNewestFirst();
    void restoreRewritesTheFieldAndTheRow();
    void restoreOverAChangeMeanwhileAsksTheUsualQuestion_data();
    void restoreOverAChangeMeanwhileAsksTheUsualQuestion();

private:
    frmHistory* openHistoryOfRow(int row);
    std::unique_ptr<TestDatabase> m_db;
    qint64 m_id = 0;
};

void ResultsHistoryTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
}

void ResultsHistoryTest::init()
{
    // The user is set before every test, so a restore's By column (sales1) can be told apart from
    // sales2's earlier renames.
    data::CurrentUser().userName = QStringLiteral("sales1");
    // Clears the record of shown message boxes and the results screen's saved state, so nothing
    // from the previous test leaks into the checks.
    ui::MessageBox::clearShown();
    frmResults::state() = {};
    m_db = std::make_unique<TestDatabase>();
    // Contacted (2) in Mysore (21); renamed twice, then its status changed.
    m_id = m_db->addClient(QStringLiteral("Asha"), QStringLiteral("Asha Ltd"), 2, 21);
    m_db->execute(QStringLiteral("update ClientDetails set Comments = '' where ClientID = ?"), {m_id});
    // Two renames give two history entries: the first ends at "Asha Rao", and the second goes from
    // "Asha Rao" to "Asha R.".
    for (const char* name : {"Asha Rao", "Asha R."})
        m_db->execute(
            QStringLiteral("update ClientDetails set ClientName = ?, ChangedBy = 'sales2' where ClientID = ?"),
            {QLatin1String(name), m_id});
    // The status change is the newest entry, so it is listed at row 0, with "Contacted" (status 2)
    // as its Before value.
    m_db->execute(QStringLiteral("update ClientDetails set StatusID = 3 where ClientID = ?"), {m_id});
}

void ResultsHistoryTest::cleanup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmHistory*>(widget))
            widget->close();
    }
    ui::Screens::closeAll();
    // Closed widgets are only deleted when deferred deletes run, so this runs before the database
    // they may still use is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
}

frmHistory* ResultsHistoryTest::openHistoryOfRow(int row)
{
    frmResults* screen = search::showResults({});
    clickGridCell(screen->grid(), row, search::ResultColumn::ClientName);
    // Returning null instead of clicking a disabled button lets the caller's QVERIFY report the
    // failure.
    if (!screen->cmdHistory()->isEnabled())
        return nullptr;
    screen->cmdHistory()->click();
    return screen->findChild<frmHistory*>();
}

void ResultsHistoryTest::listsTheShownClientsChangesNewestFirst()
{
    frmResults* screen = search::showResults({});
    QVERIFY(!screen->cmdHistory()->isEnabled()); // no client shown yet
    frmHistory* history = openHistoryOfRow(1);
    QVERIFY(history);
    QTreeWidget* list = history->lstHistory();
    // At least three entries, since entries older than the two renames may also be listed.
    QVERIFY(list->topLevelItemCount() >= 3);
    const auto row = [&](int i, int col) {
        return list->topLevelItem(i)->text(col);
    };
    QCOMPARE(row(0, frmHistory::FieldCol), QStringLiteral("status"));
    QCOMPARE(row(0, frmHistory::BeforeCol), QStringLiteral("Contacted"));
    QCOMPARE(row(1, frmHistory::FieldCol), QStringLiteral("client name"));
    QCOMPARE(row(1, frmHistory::BeforeCol), QStringLiteral("Asha Rao"));
    QCOMPARE(row(1, frmHistory::AfterCol), QStringLiteral("Asha R."));
    QCOMPARE(row(1, frmHistory::ByCol), QStringLiteral("sales2"));
    QCOMPARE(row(2, frmHistory::AfterCol), QStringLiteral("Asha Rao"));
}

void ResultsHistoryTest::restoreRewritesTheFieldAndTheRow()
{
    frmHistory* history = openHistoryOfRow(1);
    QVERIFY(history);
    // Row 1 is the rename from "Asha Rao" to "Asha R.", so restoring it puts back "Asha Rao".
    history->lstHistory()->setCurrentItem(history->lstHistory()->topLevelItem(1));
    QVERIFY(history->cmdRestoreValue()->isEnabled());
    history->cmdRestoreValue()->click();
    // No message box may appear; if one does, its text is printed with the failure.
    QVERIFY2(ui::MessageBox::shown().isEmpty(), qPrintable(ui::MessageBox::lastText()));
    QCOMPARE(m_db->query(QStringLiteral("select ClientName from ClientDetails where ClientID = ?"), {m_id})
                 .text(QStringLiteral("ClientName")),
             QStringLiteral("Asha Rao"));
    // The grid row and the details panel both show the restored name without a reload.
    frmResults* screen = ui::Screens::find<frmResults>(ui::Screen::Results);
    QCOMPARE(screen->grid()->textMatrix(1, search::ResultColumn::ClientName), QStringLiteral("Asha Rao"));
    QCOMPARE(screen->details()->txtEditClientname()->text(), QStringLiteral("Asha Rao"));
    // The restore is the newest change now, by this user.
    QCOMPARE(history->lstHistory()->topLevelItem(0)->text(frmHistory::AfterCol), QStringLiteral("Asha Rao"));
    QCOMPARE(history->lstHistory()->topLevelItem(0)->text(frmHistory::ByCol), QStringLiteral("sales1"));
}

void ResultsHistoryTest::restoreOverAChangeMeanwhileAsksTheUsualQuestion_data()
{
    QTest::addColumn<ui::MessageBox::Answer>("answer");
    QTest::addColumn<QString>("storedName");
    // Reload shows the other desk's stored name, Overwrite writes "Asha Rao" over it, and Cancel
    // leaves the other desk's value stored.
    QTest::newRow("reload") << ui::MessageBox::Answer::Reload << "Other desk";
    QTest::newRow("overwrite") << ui::MessageBox::Answer::Overwrite << "Asha Rao";
    QTest::newRow("cancel") << ui::MessageBox::Answer::Cancel << "Other desk";
}

void ResultsHistoryTest::restoreOverAChangeMeanwhileAsksTheUsualQuestion()
{
    QFETCH(ui::MessageBox::Answer, answer);
    QFETCH(QString, storedName);
    frmHistory* history = openHistoryOfRow(1);
    QVERIFY(history);
    history->lstHistory()->setCurrentItem(history->lstHistory()->topLevelItem(1));
    // Another desk renames the client after this screen read it.
    m_db->execute(
        QStringLiteral("update ClientDetails set ClientName = 'Other desk', RowVersion = RowVersion + 1, ChangedBy = "
                       "'sales2' where ClientID = ?"),
        {m_id});
    // Sets the answer in advance, because the conflict question would otherwise stop the test.
    ui::MessageBox::setNextAnswer(answer);
    history->cmdRestoreValue()->click();
    // Exactly one question is asked, and it names sales2, who made the conflicting change.
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QVERIFY(ui::MessageBox::lastText().contains(QLatin1String("sales2")));
    QCOMPARE(m_db->query(QStringLiteral("select ClientName from ClientDetails where ClientID = ?"), {m_id})
                 .text(QStringLiteral("ClientName")),
             storedName);
}

QTEST_MAIN(ResultsHistoryTest)
#include "test_results_history.moc"
