/*
 * Tests Mass Change on rows selected in the results grid. It checks the stored status, the grid,
 * the comment log and the details panel afterwards. init adds four clients whose comments hold
 * 'OLD LOG' and opens the results screen once, keeping it in m_screen. openForRows selects the
 * given rows with a plain click followed by ctrl-clicks, then opens the frmMassChange box. rowOf
 * and storedStatus read back the grid row and the stored status name for a client id. Other tests
 * cover clients changed or deleted meanwhile and cancelling while the file is held.
 */
#include "app/ScreenCatalog.h"
#include "data/accounts/CurrentUser.h"
#include "search/ResultsGrid.h"
#include "search/frmMassChange.h"
#include "search/frmResults.h"
#include "support/GridInput.h"
#include "support/HeldWriteLock.h"
#include "support/StrictAnswers.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/LogView.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using search::frmMassChange;
using search::frmResults;
namespace ResultColumn = search::ResultColumn;

// The results screen's Mass Change… on the selected rows: what the grid, the panel
// and the stored clients show afterwards, and the clients changed meanwhile.
class ResultsMassChangeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void selectedClientsGetTheStatusAndABlockEach();
    void nothingTickedCannotBeApplied();
    void clientsChangedMeanwhileAreChangedOnlyWhenTheUserSays_data();
    void clientsChangedMeanwhileAreChangedOnlyWhenTheUserSays();
    void cancelDuringTheChangeChangesNoClient();

private:
    frmMassChange* openForRows(const std::vector<int>& rows);
    int rowOf(qint64 clientId) const;
    QString storedStatus(qint64 clientId);
    std::unique_ptr<TestDatabase> m_db;
    std::vector<qint64> m_ids;
    frmResults* m_screen = nullptr;
};

void ResultsMassChangeTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
}

void ResultsMassChangeTest::init()
{
    // This name appears in the log block's header, "EVENT CHANGED BY :sales1".
    data::CurrentUser().userName = QStringLiteral("sales1");
    ui::MessageBox::clearShown();
    frmResults::state() = {};
    m_db = std::make_unique<TestDatabase>();
    m_ids.clear();
    for (const char* name : {"Asha", "Bela", "Chandra", "Devi"}) {
        const qint64 id = m_db->addClient(QLatin1String(name), QStringLiteral("Co"));
        // A known old log lets the tests check that the new block goes in front of it, separated
        // by a blank line.
        m_db->execute(QStringLiteral("update ClientDetails set Comments = 'OLD LOG' where ClientID = ?"), {id});
        m_ids.push_back(id);
    }
    m_screen = search::showResults({});
}

void ResultsMassChangeTest::cleanup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmMassChange*>(widget))
            widget->close();
    }
    ui::Screens::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
}

int ResultsMassChangeTest::rowOf(qint64 clientId) const
{
    // Rows are found by client id text, so the tests do not depend on the grid's sort order.
    return search::findClientRow(m_screen->grid(), QString::number(clientId));
}

QString ResultsMassChangeTest::storedStatus(qint64 clientId)
{
    // Joins Status to return the status name, e.g. "New Lead" for a client as added.
    return m_db
        ->query(QStringLiteral("select Status.Status from ClientDetails join Status on Status.StatusID = "
                               "ClientDetails.StatusID where ClientID = ?"),
                {clientId})
        .field(0)
        .toString();
}

frmMassChange* ResultsMassChangeTest::openForRows(const std::vector<int>& rows)
{
    // A box closed before is gone by now, as after any return to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first click replaces any earlier selection; each ctrl-click then adds one more row.
    clickGridCell(m_screen->grid(), rows.front(), ResultColumn::ClientName);
    for (std::size_t i = 1; i < rows.size(); ++i)
        clickGridCell(m_screen->grid(), rows[i], ResultColumn::ClientName, Qt::ControlModifier);
    m_screen->cmdMassChange()->click();
    // Null when no box opened, which the caller checks with QVERIFY.
    return m_screen->findChild<frmMassChange*>();
}

void ResultsMassChangeTest::selectedClientsGetTheStatusAndABlockEach()
{
    // Bela (m_ids[1]) is left out, to check that an unselected client keeps "New Lead".
    const std::vector<qint64> chosen{m_ids[0], m_ids[2], m_ids[3]};
    frmMassChange* box = openForRows({rowOf(m_ids[0]), rowOf(m_ids[2]), rowOf(m_ids[3])});
    QVERIFY(box);
    // Hidden for a normal user such as sales1.
    QVERIFY(!box->chkOwner()->isVisibleTo(box)); // a normal user's box
    box->chkStatus()->setChecked(true);
    // Chooses the status by its shown text, so the test does not depend on the combo's order.
    box->cmbStatus()->setCurrentIndex(box->cmbStatus()->findText(QStringLiteral("Contacted")));
    QVERIFY(box->cmdOK()->isEnabled());
    box->cmdOK()->click();

    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("3 client(s) changed."));
    for (const qint64 id : chosen) {
        QCOMPARE(storedStatus(id), QStringLiteral("Contacted"));
        QCOMPARE(m_screen->grid()->textMatrix(rowOf(id), ResultColumn::Status), QStringLiteral("Contacted"));
        const QString log = m_db->query(QStringLiteral("select Comments from ClientDetails where ClientID = ?"), {id})
                                .field(0)
                                .toString();
        // Each block starts with the header line, holds a "STATUS : " line, and ends with a blank
        // line before the old log, all with CRLF line ends.
        QVERIFY2(log.startsWith(QStringLiteral("EVENT CHANGED BY :sales1\r\n")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("STATUS : Contacted\r\n")));
        QVERIFY(log.endsWith(QStringLiteral("\r\n\r\nOLD LOG")));
    }
    QCOMPARE(storedStatus(m_ids[1]), QStringLiteral("New Lead"));
    // The panel's client is one of them: its log shows the new block.
    QVERIFY(m_screen->txtComments()->logText().startsWith(QStringLiteral("EVENT CHANGED BY :sales1")));
    // A second change of the same rows finds them at the versions the grid now holds.
    ui::MessageBox::clearShown();
    box = openForRows({rowOf(m_ids[0]), rowOf(m_ids[2])});
    QVERIFY(box);
    box->chkStatus()->setChecked(true);
    box->cmbStatus()->setCurrentIndex(box->cmbStatus()->findText(QStringLiteral("Interested")));
    box->cmdOK()->click();
    // The exact text, with nothing after the count, shows that neither row was reported as changed
    // meanwhile.
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("2 client(s) changed."));
}

void ResultsMassChangeTest::nothingTickedCannotBeApplied()
{
    frmMassChange* box = openForRows({1, 2});
    QVERIFY(box);
    QVERIFY(!box->cmdOK()->isEnabled());
    // A ticked list with nothing chosen in it is no change either.
    box->chkCity()->setChecked(true);
    QVERIFY(!box->cmdOK()->isEnabled());
    // With City unticked, the ticked follow-up alone enables OK. While City stays ticked with no
    // city chosen, OK stays off.
    box->chkFollowUp()->setChecked(true);
    QVERIFY(!box->cmdOK()->isEnabled());
    box->chkCity()->setChecked(false);
    QVERIFY(box->cmdOK()->isEnabled());
}

void ResultsMassChangeTest::clientsChangedMeanwhileAreChangedOnlyWhenTheUserSays_data()
{
    QTest::addColumn<ui::MessageBox::Answer>("answer");
    QTest::addColumn<QString>("storedAfter");
    // Yes writes "Contacted" over sales2's status 3 ("Interested"); No leaves sales2's value
    // stored.
    QTest::newRow("yes: changed over the other change") << ui::MessageBox::Answer::Yes << "Contacted";
    QTest::newRow("no: left as the other desk left it") << ui::MessageBox::Answer::No << "Interested";
}

void ResultsMassChangeTest::clientsChangedMeanwhileAreChangedOnlyWhenTheUserSays()
{
    QFETCH(ui::MessageBox::Answer, answer);
    QFETCH(QString, storedAfter);
    frmMassChange* box = openForRows({rowOf(m_ids[0]), rowOf(m_ids[1]), rowOf(m_ids[2])});
    QVERIFY(box);
    // After the grid read them, another desk changes one and deletes another.
    m_db->execute(QStringLiteral("update ClientDetails set StatusID = 3, RowVersion = RowVersion + 1, ChangedBy = "
                                 "'sales2' where ClientID = ?"),
                  {m_ids[1]});
    // The deleted client is only reported as skipped; the answer set below is for the changed one.
    m_db->execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {m_ids[2]});
    box->chkStatus()->setChecked(true);
    box->cmbStatus()->setCurrentIndex(box->cmbStatus()->findText(QStringLiteral("Contacted")));
    ui::MessageBox::setNextAnswer(answer);
    box->cmdOK()->click();

    QVERIFY(!ui::MessageBox::shown().isEmpty());
    const QString question = ui::MessageBox::shown().first().text;
    // The question starts with the count of clients already changed, here only Asha. It then lists
    // the deleted client by id and name, and the changed client with who changed it.
    QVERIFY2(question.startsWith(QStringLiteral("1 client(s) changed.")), qPrintable(question));
    QVERIFY(question.contains(QStringLiteral("deleted meanwhile and were skipped:\n  %1 Chandra").arg(m_ids[2])));
    QVERIFY(question.contains(QStringLiteral("%1 Bela — sales2 changed this client").arg(m_ids[1])));
    QCOMPARE(storedStatus(m_ids[0]), QStringLiteral("Contacted"));
    QCOMPARE(storedStatus(m_ids[1]), storedAfter);
    // Its row shows what is stored, whichever the answer.
    QCOMPARE(m_screen->grid()->textMatrix(rowOf(m_ids[1]), ResultColumn::Status), storedAfter);
}

void ResultsMassChangeTest::cancelDuringTheChangeChangesNoClient()
{
    // Skipped on PostgreSQL for the reason given in the message.
    if (TestDatabase::onPostgreSql())
        QSKIP("another program's hold on the file makes the change last; the data tests cancel on a server");
    frmMassChange* box = openForRows({rowOf(m_ids[0]), rowOf(m_ids[1])});
    QVERIFY(box);
    box->chkStatus()->setChecked(true);
    box->cmbStatus()->setCurrentIndex(box->cmbStatus()->findText(QStringLiteral("Contacted")));
    // Another program holds the file a while: the progress shows, and Cancel is pressed.
    const HeldWriteLock lock(m_db->databaseFile(), std::chrono::milliseconds(1500));
    QTimer poll;
    // Every 20 ms, clicks cmdCancel on any visible window named dlgProgress. The click runs while
    // cmdOK's click has not yet returned, so it takes effect during the change.
    connect(&poll, &QTimer::timeout, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("dlgProgress") && window->isVisible())
                if (auto* cancel = window->findChild<QPushButton*>(QStringLiteral("cmdCancel")))
                    cancel->click();
        }
    });
    poll.start(20);
    box->cmdOK()->click();
    // Stopped at once, so no later window is clicked by the timer.
    poll.stop();

    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("The change was cancelled; no client was changed."));
    for (const qint64 id : {m_ids[0], m_ids[1]}) {
        // Both clients keep "New Lead" both in storage and in the grid: cancelling changes neither
        // one, not just some.
        QCOMPARE(storedStatus(id), QStringLiteral("New Lead"));
        QCOMPARE(m_screen->grid()->textMatrix(rowOf(id), ResultColumn::Status), QStringLiteral("New Lead"));
    }
}

QTEST_MAIN(ResultsMassChangeTest)
#include "test_results_mass_change.moc"
