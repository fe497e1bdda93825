/*
 * Drives the client Results screen through its edit, reset, update, interaction and delete paths,
 * with the clock fixed and the answers to message boxes queued in advance, then checks the grid
 * row, the details panel, the buttons and the stored ClientDetails row against each other. Each
 * test seeds clients through addClient, opens the screen with an empty filter, picks a row with
 * clickRow and enters edit mode with pressEditDetails before acting. Tests that need a second
 * desk's change use renameAsAnotherUser or plain SQL that raises RowVersion. The shared
 * frmResults::state, the recorded message boxes and the database are reset before every test, so
 * no test depends on another's order.
 */
#include "app/ScreenCatalog.h"
#include "clients/frmUpdateComments.h"
#include "core/Clock.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "search/DetailsPanel.h"
#include "search/ResultsConflict.h"
#include "search/ResultsEditing.h"
#include "search/ResultsGrid.h"
#include "search/frmResults.h"
#include "support/GridInput.h"
#include "support/StrictAnswers.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/ListEntries.h"
#include "ui/LogView.h"
#include "ui/MessageBox.h"
#include "ui/Pickers.h"
#include "ui/Screens.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using search::frmResults;
namespace ResultColumn = search::ResultColumn;

namespace {

// The Comments value every seeded client starts with. Tests compare stored and shown logs against
// it to prove that no block was put in front of it.
const QString kLog = QStringLiteral("CLIENT ADDED BY :admin\r\nfirst words\r\n\r\n");
// The two stamp lines that the fixed clock set in init produces under the header of each new log
// block. Expected update and interaction blocks are built from it rather than typed out again.
const QString kStampLines = QStringLiteral("DATE :  12 Mar 2007    TIME :  10:41:07 AM\r\n");

// Looks the screen up through the screen registry on every call instead of keeping a pointer,
// because a delete may reload and hand back a new screen. Several tests compare results() with the
// screen they opened to tell a reload from an in-place change.
frmResults* results()
{
    return ui::Screens::find<frmResults>(ui::Screen::Results);
}

} // namespace

// Qt Test fixture: each private slot is one test, and Qt runs init before each one and cleanup
// after it. Slots ending in _data supply rows to the slot of the same name, which reads them with
// QFETCH.
class ResultsEditingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editAndResetBeforeAnyClientDoNothing();
    void editDetailsTakesOverTheRow();
    void resetKeepsTypedTextInTheGridOnly();
    void updateStoresThePanelAsShown();
    void followUpBlockOnlyWhenTheDateChanged_data();
    void followUpBlockOnlyWhenTheDateChanged();
    void noStatusOrCityFallsBack();
    void updateFromViewModeKeepsTheShownClient();
    void failedUpdateKeepsTheTypedValues();
    void changeByAnotherUserIsAskedAbout_data();
    void changeByAnotherUserIsAskedAbout();
    void versionIsNoColumnYetAChangeMeanwhileIsNoticed();
    void overwriteKeepsWhatTheOtherUserChanged();
    void deleteOfAClientChangedMeanwhile_data();
    void deleteOfAClientChangedMeanwhile();
    void unreadDescriptionIsNeverSaved_data();
    void unreadDescriptionIsNeverSaved();
    void interactionUpdatesRowAndPanel();
    void interactionCloseBoxChangesNothing();
    void deleteOneOfFive();
    void deleteTheOnlyClient();
    void deleteInASortedGridShowsArrivalOrder();
    void deleteCancelled();
    void deleteOfAClientGoneMeanwhile();
    void failedDeleteLeavesEverything();

private:
    // Seeds one client whose other fields all hold the same fixed values, so only the name and, if
    // given, the follow-up date differ between clients.
    qint64 addClient(const QString& name, const QString& followUpOn = QStringLiteral("2007-03-15"));
    frmResults* openResults();
    void clickRow(int row);
    void pressEditDetails();
    // Reads the row straight from the table, apart from the screen, so a test can tell what was
    // really written from what is only shown.
    data::RecordSet stored(qint64 id) const;
    // Another user renames the client, through the program's own save.
    void renameAsAnotherUser(qint64 id, const QString& name);

    // Created anew in init and released in cleanup, after the screens that read it have been
    // destroyed.
    std::unique_ptr<TestDatabase> m_db;
};

// Runs once for the whole fixture. The user name set here is the one new log blocks name, as in
// "EVENT CHANGED BY :sales1"; renameAsAnotherUser swaps it for a moment and puts it back.
void ResultsEditingTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
    data::CurrentUser().userName = QStringLiteral("sales1");
}

// Fixed time first, so stamp lines, LastModifiedOn and the last-modified box all come out the same
// on every run. The recorded message boxes are cleared so that size checks on shown() count only
// this test's boxes, and the shared screen state is emptied so that a selected row left by an
// earlier test cannot steer this one.
void ResultsEditingTest::init()
{
    core::Clock::setFixed(QDateTime(QDate(2007, 3, 12), QTime(10, 41, 7)));
    ui::MessageBox::clearShown();
    frmResults::state() = {};
    m_db = std::make_unique<TestDatabase>();
}

// Screens are closed first and pending deferred deletes are processed at once, so closed screens
// are really destroyed before the next test. Only then is the database dropped and the real clock
// restored.
void ResultsEditingTest::cleanup()
{
    ui::Screens::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    core::Clock::reset();
}

// Everything beyond name, company, status and city is filled in by a second statement. Phone holds
// a CR/LF pair to show that line ends survive a save, and FollowUpTime 15:07:00 comes back as
// 15:07 in the time picker. LastModifiedOn is left null, which lets failed saves be detected by
// checking that it is still null.
qint64 ResultsEditingTest::addClient(const QString& name, const QString& followUpOn)
{
    // Contacted (2), in Mysore (21, India).
    const qint64 id = m_db->addClient(name, name + QStringLiteral(" Ltd"), 2, 21);
    m_db->execute(
        QStringLiteral("update ClientDetails set Email='mail@x', Phone=?, CompanyType='IT', CompanySize='50', "
                       "Designation='CEO', CompanyDescription='Makes things', Comments=?, FollowUpOn=?, "
                       "FollowUpTime='15:07:00' where ClientID=?"),
        {QStringLiteral("080\r\n081"), kLog, followUpOn, id});
    return id;
}

frmResults* ResultsEditingTest::openResults()
{
    // An empty filter lists every client in the order added. Row 0 of the grid is the header, so n
    // clients give rows() == n + 1 and data rows start at 1.
    return search::showResults({});
}

void ResultsEditingTest::clickRow(int row)
{
    // Row numbers count the header as row 0, so 1 is the first client.
    clickGridCell(results()->grid(), row, ResultColumn::ClientName);
}

void ResultsEditingTest::pressEditDetails()
{
    // A failed check here records the failure and returns from this helper only; the calling test
    // goes on.
    QVERIFY(results()->cmdEditRecord()->isEnabled());
    results()->cmdEditRecord()->click();
}

data::RecordSet ResultsEditingTest::stored(qint64 id) const
{
    return m_db->query(QStringLiteral("select * from ClientDetails where ClientID=?"), {id});
}

// Calls the handlers directly, bypassing the disabled buttons, before any row has been picked.
// Each of them must do nothing: no panel, no enabled Update or Delete, and no message box.
void ResultsEditingTest::editAndResetBeforeAnyClientDoNothing()
{
    addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    auto* editing = screen->findChild<search::ResultsEditing*>();
    QVERIFY(editing);
    editing->editDetails();
    editing->reset();
    editing->updateDetails();
    QVERIFY(!screen->details()->isEnabled());
    QVERIFY(!screen->cmdUpdateRecord()->isEnabled());
    QVERIFY(!screen->cmdDelete()->isEnabled());
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

// Entering edit mode loads the combos from the stored status and city ids and swaps the read-only
// status and follow-up boxes for the combo and date pickers. The last-modified box stays visible
// and the description becomes editable. Worked: the stored 15:07:00 shows as 15:07 in dtFUOtime.
void ResultsEditingTest::editDetailsTakesOverTheRow()
{
    addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    clickRow(1);
    pressEditDetails();
    search::DetailsPanel* panel = screen->details();
    QVERIFY(panel->isEnabled());
    for (QPushButton* button : {screen->cmdEditReset(), screen->cmdUpdateRecord(), screen->cmdDelete()})
        QVERIFY(button->isEnabled());
    QCOMPARE(panel->cmbEditStatus()->currentText(), QStringLiteral("Contacted"));
    QCOMPARE(panel->cmbEditCountry()->currentText(), QStringLiteral("India"));
    QCOMPARE(panel->cmbEditCity()->currentText(), QStringLiteral("Mysore"));
    QVERIFY(panel->cmbEditCity()->count() > 20); // India's cities
    QVERIFY(panel->txtEditStatus()->isHidden());
    QVERIFY(panel->txteditFUO()->isHidden());
    QVERIFY(!panel->txteditLMO()->isHidden());
    QCOMPARE(panel->txteditLMO()->text(), QStringLiteral("12 Mar 2007"));
    QCOMPARE(panel->dtFUO()->value(), std::optional(QDate(2007, 3, 15)));
    QCOMPARE(panel->dtFUOtime()->value(), std::optional(QTime(15, 7)));
    QVERIFY(!panel->txtCompanyDescription()->isReadOnly());
}

// Typing into the panel is copied into the grid row at once, before any save. Reset leaves edit
// mode and rereads only the description, so typed company text stays in both panel and grid while
// the description returns to its stored text. Nothing is written to the table, and the connection
// used for the reread is closed again.
void ResultsEditingTest::resetKeepsTypedTextInTheGridOnly()
{
    const qint64 id = addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    clickRow(1);
    pressEditDetails();
    search::DetailsPanel* panel = screen->details();
    panel->txtEditCompany()->setText(QStringLiteral("Typed Co"));
    panel->txtEditPhone()->setPlainText(QStringLiteral("999"));
    panel->txtCompanyDescription()->setPlainText(QStringLiteral("typed description"));
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::Company), QStringLiteral("Typed Co"));
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::Phone), QStringLiteral("999"));

    // After Reset, Edit and Reset stay enabled but Update and Delete do not, so the client must be
    // taken into edit mode again before it can be saved.
    screen->cmdEditReset()->click();
    QVERIFY(!panel->isEnabled());
    QVERIFY(!screen->cmdUpdateRecord()->isEnabled());
    QVERIFY(!screen->cmdDelete()->isEnabled());
    QVERIFY(screen->cmdEditRecord()->isEnabled());
    QVERIFY(screen->cmdEditReset()->isEnabled());
    QCOMPARE(panel->txtEditCompany()->text(), QStringLiteral("Typed Co"));
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::Company), QStringLiteral("Typed Co"));
    QCOMPARE(panel->txtCompanyDescription()->toPlainText(), QStringLiteral("Makes things"));
    QVERIFY(panel->txtCompanyDescription()->isReadOnly());
    QCOMPARE(panel->txteditLMO()->text(), QStringLiteral("12 Mar 2007"));
    QVERIFY(!panel->txtEditStatus()->isHidden());
    QCOMPARE(stored(id).text(QStringLiteral("Company")), QStringLiteral("Sample Client Ltd"));
    QVERIFY(!data::isConnectionOpen());
}

// The name carries a quote, an apostrophe and double quotes, and it must reach the table and the
// grid unchanged. Only the time is changed, not the date, so Comments must stay exactly kLog.
// Worked formats: 09:05:00 is stored, and "9:05 AM" is shown in the grid and the view-mode box,
// while dates appear day/month/year in the grid.
void ResultsEditingTest::updateStoresThePanelAsShown()
{
    const qint64 id = addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    clickRow(1);
    pressEditDetails();
    search::DetailsPanel* panel = screen->details();
    panel->txtEditClientname()->setText(QStringLiteral("O'Brien \"#1\""));
    // Emptied fields are stored empty, not skipped.
    panel->txtEditEmailid()->clear();
    panel->txtEditPhone()->clear();
    panel->txtEditCompany()->clear();
    panel->txtEditCompanytype()->clear();
    panel->txtEditCompanysize()->clear();
    panel->txtEditDesignation()->clear();
    panel->txtCompanyDescription()->clear();
    panel->dtFUOtime()->setValue(QTime(9, 5));
    // A successful save names the client in a message under the application title and returns the
    // panel to view mode.
    screen->cmdUpdateRecord()->click();

    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("O'Brien \"#1\"'s record updated"));
    QCOMPARE(ui::MessageBox::shown().last().title, ui::MessageBox::applicationTitle());
    const data::RecordSet row = stored(id);
    QCOMPARE(row.text(QStringLiteral("ClientName")), QStringLiteral("O'Brien \"#1\""));
    for (const char* column :
         {"Email", "Phone", "Company", "CompanyType", "CompanySize", "Designation", "CompanyDescription"})
        QVERIFY2(row.text(QLatin1String(column)).isEmpty(), column);
    QCOMPARE(row.text(QStringLiteral("StatusID")), QStringLiteral("2"));
    QCOMPARE(row.text(QStringLiteral("City")), QStringLiteral("21"));
    QCOMPARE(row.text(QStringLiteral("FollowUpTime")), QStringLiteral("09:05:00"));
    QCOMPARE(row.text(QStringLiteral("LastModifiedOn")), QStringLiteral("2007-03-12"));
    QCOMPARE(row.text(QStringLiteral("Comments")), kLog);

    const ui::Grid* grid = screen->grid();
    QCOMPARE(grid->textMatrix(1, ResultColumn::ClientName), QStringLiteral("O'Brien \"#1\""));
    QCOMPARE(grid->textMatrix(1, ResultColumn::Email), QString());
    QCOMPARE(grid->textMatrix(1, ResultColumn::FollowUpOn), QStringLiteral("15/03/2007"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::FollowUpTime), QStringLiteral("9:05 AM"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::LastModifiedOn), QStringLiteral("12/03/2007"));
    // Back in view mode, showing what was saved.
    QVERIFY(!panel->isEnabled());
    QVERIFY(!screen->cmdUpdateRecord()->isEnabled());
    QCOMPARE(panel->txtFUOtime()->text(), QStringLiteral("9:05 AM"));
    QCOMPARE(panel->txtCompanyDescription()->toPlainText(), QString());
    QVERIFY(!data::isConnectionOpen());
}

// Both rows change the time to 16:30 and the status to Interested. Only the row that moves the
// date expects a log block.
void ResultsEditingTest::followUpBlockOnlyWhenTheDateChanged_data()
{
    QTest::addColumn<QDate>("newDate");
    QTest::addColumn<QString>("newStatus");
    QTest::addColumn<bool>("blockExpected");
    QTest::newRow("date changed") << QDate(2007, 3, 20) << QStringLiteral("Interested") << true;
    QTest::newRow("time and status only") << QDate(2007, 3, 15) << QStringLiteral("Interested") << false;
}

// Worked case for the date row: the stored log becomes "EVENT CHANGED BY :sales1", the stamp
// lines, "STATUS : Interested", the new follow-up date, a blank line and then the old kLog. For
// the same-date row the log is left as kLog even though status and time changed. Interested is
// stored as StatusID 3, and the log shown on screen must equal the stored one.
void ResultsEditingTest::followUpBlockOnlyWhenTheDateChanged()
{
    QFETCH(QDate, newDate);
    QFETCH(QString, newStatus);
    QFETCH(bool, blockExpected);
    const qint64 id = addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    clickRow(1);
    pressEditDetails();
    search::DetailsPanel* panel = screen->details();
    panel->dtFUO()->setValue(newDate);
    panel->dtFUOtime()->setValue(QTime(16, 30));
    // Choosing a status in the combo shows in the grid row at once.
    QVERIFY(ui::SelectComboItem(panel->cmbEditStatus(), newStatus));
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::Status), newStatus);
    screen->cmdUpdateRecord()->click();

    const data::RecordSet row = stored(id);
    QCOMPARE(row.text(QStringLiteral("StatusID")), QStringLiteral("3"));
    QCOMPARE(row.text(QStringLiteral("FollowUpTime")), QStringLiteral("16:30:00"));
    QCOMPARE(row.text(QStringLiteral("FollowUpOn")), newDate.toString(Qt::ISODate));
    QCOMPARE(row.text(QStringLiteral("Phone")), QStringLiteral("080\r\n081")); // line ends kept
    const QString block = QStringLiteral("EVENT CHANGED BY :sales1\r\n") + kStampLines +
                          QStringLiteral("STATUS : Interested\r\nNew follow up date : 20 Mar 2007");
    const QString expectedLog = blockExpected ? block + QStringLiteral("\r\n\r\n") + kLog : kLog;
    QCOMPARE(row.text(QStringLiteral("Comments")), expectedLog);
    QCOMPARE(screen->txtComments()->logText(), expectedLog);
}

// Saves with no status picked and no city picked. The stored row then holds StatusID 1 and City 20
// instead of an empty or invalid id.
void ResultsEditingTest::noStatusOrCityFallsBack()
{
    const qint64 id = addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    clickRow(1);
    pressEditDetails();
    search::DetailsPanel* panel = screen->details();
    // Another country empties the city list; no city is picked.
    QVERIFY(ui::SelectComboItem(panel->cmbEditCountry(), QStringLiteral("Iceland")));
    QCOMPARE(panel->cmbEditCity()->currentIndex(), -1);
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::Country), QStringLiteral("Iceland"));
    panel->cmbEditStatus()->setCurrentIndex(-1);
    screen->cmdUpdateRecord()->click();
    const data::RecordSet row = stored(id);
    QCOMPARE(row.text(QStringLiteral("StatusID")), QStringLiteral("1"));
    QCOMPARE(row.text(QStringLiteral("City")), QStringLiteral("20"));
}

// F1 on the grid enables Update while the panel stays disabled: a save from view mode. The first
// client's edit leaves Interested and a new follow-up date in the combos. The save of the second
// client must store that client's own StatusID 4, City 20, date and time, and add no log block,
// proving that it uses the shown row and not the combos' leftover choices.
void ResultsEditingTest::updateFromViewModeKeepsTheShownClient()
{
    addClient(QStringLiteral("First"));
    const qint64 second = addClient(QStringLiteral("Second"), QStringLiteral("2007-04-01"));
    m_db->execute(QStringLiteral("update ClientDetails set StatusID=4, City=20 where ClientID=?"), {second});
    frmResults* screen = openResults();
    // An earlier edit of the first client leaves its own choices in the combos.
    clickRow(1);
    pressEditDetails();
    QVERIFY(ui::SelectComboItem(screen->details()->cmbEditStatus(), QStringLiteral("Interested")));
    screen->details()->dtFUO()->setValue(QDate(2007, 5, 5));
    clickRow(2);
    QTest::keyClick(screen->grid(), Qt::Key_F1);
    QVERIFY(screen->cmdUpdateRecord()->isEnabled());
    QVERIFY(!screen->details()->isEnabled());
    screen->cmdUpdateRecord()->click();

    const data::RecordSet row = stored(second);
    QCOMPARE(row.text(QStringLiteral("StatusID")), QStringLiteral("4"));
    QCOMPARE(row.text(QStringLiteral("City")), QStringLiteral("20"));
    QCOMPARE(row.text(QStringLiteral("FollowUpOn")), QStringLiteral("2007-04-01"));
    QCOMPARE(row.text(QStringLiteral("FollowUpTime")), QStringLiteral("15:07:00"));
    QCOMPARE(row.text(QStringLiteral("Comments")), kLog); // no false follow-up change
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("Second's record updated"));
}

// The database is made to reject updates. The error text reaches a message box, the connection is
// closed, and the panel stays in edit mode with the typed values. The changed date adds no log
// block on screen or in the table, and LastModifiedOn stays null.
void ResultsEditingTest::failedUpdateKeepsTheTypedValues()
{
    const qint64 id = addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    clickRow(1);
    pressEditDetails();
    screen->details()->txtEditDesignation()->setText(QStringLiteral("typed with care"));
    screen->details()->dtFUO()->setValue(QDate(2007, 6, 1));
    m_db->refuseWrites(QStringLiteral("update"), QStringLiteral("refused by the test"));
    screen->cmdUpdateRecord()->click();

    QVERIFY(ui::MessageBox::lastText().contains(QStringLiteral("refused by the test")));
    QVERIFY(!data::isConnectionOpen());
    QVERIFY(screen->details()->isEnabled()); // still editing
    QCOMPARE(screen->details()->txtEditDesignation()->text(), QStringLiteral("typed with care"));
    QCOMPARE(screen->txtComments()->logText(), kLog);
    const data::RecordSet row = stored(id);
    QCOMPARE(row.text(QStringLiteral("Designation")), QStringLiteral("CEO"));
    QCOMPARE(row.text(QStringLiteral("Comments")), kLog);
    QVERIFY(row.isNull(QStringLiteral("LastModifiedOn")));
}

// The description can be read in two ways: by clicking a row, or by Reset in edit mode. Each row
// of data makes one of them fail.
void ResultsEditingTest::unreadDescriptionIsNeverSaved_data()
{
    QTest::addColumn<bool>("readByReset");
    QTest::newRow("read for a clicked row") << false;
    QTest::newRow("read again by Reset") << true;
}

// While the description cannot be read, the box stays empty and every way of saving is refused:
// the Edit button, F1 in view mode, and the handlers called directly. One error box and an
// unchanged stored row prove it. Worked: without this, the empty box would be saved over the
// stored "Makes things".
void ResultsEditingTest::unreadDescriptionIsNeverSaved()
{
    QFETCH(bool, readByReset);
    const qint64 id = addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    search::DetailsPanel* panel = screen->details();
    if (readByReset) {
        clickRow(1);
        pressEditDetails();
        panel->txtCompanyDescription()->setPlainText(QStringLiteral("typed, then reset"));
    }
    // The database is briefly unreadable while the notes are read: the file is away,
    // or on a server the table.
    const QString file = m_db->databaseFile();
    // The database is made unreadable in a way that matches its kind: the table is renamed on a
    // PostgreSQL server, and the database file is renamed otherwise. Both are undone right after
    // the failing read.
    const bool onServer = TestDatabase::onPostgreSql();
    if (onServer)
        m_db->execute(QStringLiteral("alter table ClientDetails rename to ClientDetailsAway"));
    else
        QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
    if (readByReset)
        screen->cmdEditReset()->click();
    else
        clickRow(1);
    if (onServer)
        m_db->execute(QStringLiteral("alter table ClientDetailsAway rename to ClientDetails"));
    else
        QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
    // Exactly one box, the read error. Later refused save attempts must not add another.
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QVERIFY(!data::isConnectionOpen());

    QCOMPARE(panel->txtCompanyDescription()->toPlainText(), QString());
    QVERIFY(!screen->cmdEditRecord()->isEnabled());
    QTest::keyClick(screen->grid(), Qt::Key_F1);
    QVERIFY(!screen->cmdUpdateRecord()->isEnabled());
    // Not even the handlers themselves save the empty box.
    auto* editing = screen->findChild<search::ResultsEditing*>();
    editing->editDetails();
    QVERIFY(!panel->isEnabled());
    editing->updateDetails();
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QCOMPARE(stored(id).text(QStringLiteral("CompanyDescription")), QStringLiteral("Makes things"));
    QVERIFY(stored(id).isNull(QStringLiteral("LastModifiedOn")));

    // Once a read succeeds the client can be edited and saved as usual.
    clickRow(1);
    QCOMPARE(panel->txtCompanyDescription()->toPlainText(), QStringLiteral("Makes things"));
    pressEditDetails();
    screen->cmdUpdateRecord()->click();
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("Sample Client's record updated"));
    QCOMPARE(stored(id).text(QStringLiteral("CompanyDescription")), QStringLiteral("Makes things"));
}

// Reads the current row version in its own connection scope, which closes before the save so the
// screen's closed-connection checks stay meaningful. The update passes that version as
// shownVersion, so this save is not itself treated as a conflict. Status and city get the values
// addClient stored. The user name is set to bob only for the save, so the change is recorded as
// bob's, and sales1 is restored afterwards.
void ResultsEditingTest::renameAsAnotherUser(qint64 id, const QString& name)
{
    std::optional<data::RowChange> change;
    {
        data::ConnectionScope connection;
        change = data::readRowChange(id);
    }
    QVERIFY(change);
    data::ClientDetailsUpdate update;
    update.clientId = id;
    update.shownVersion = change->version;
    update.clientName = name;
    update.statusId = 2;
    update.cityId = 21;
    data::CurrentUser().userName = QStringLiteral("bob");
    data::updateClientDetails(update);
    data::CurrentUser().userName = QStringLiteral("sales1");
}

// One row per answer to the conflict question. Reload keeps bob's name and shows it. Overwrite
// stores the typed name. Cancel stores nothing new but keeps the typed name on screen and stays in
// edit mode.
void ResultsEditingTest::changeByAnotherUserIsAskedAbout_data()
{
    QTest::addColumn<ui::MessageBox::Answer>("answer");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<bool>("stillEditing");
    QTest::newRow("reload") << ui::MessageBox::Answer::Reload << "Bob's name"
                            << "Bob's name" << false;
    QTest::newRow("overwrite") << ui::MessageBox::Answer::Overwrite << "Typed name"
                               << "Typed name" << false;
    QTest::newRow("cancel") << ui::MessageBox::Answer::Cancel << "Bob's name"
                            << "Typed name" << true;
}

// The change by the other user happens after edit mode begins, so the version the grid holds is
// older than the stored one. The save must ask with Reload/Overwrite/Cancel and a text opening
// with the changer's name.
void ResultsEditingTest::changeByAnotherUserIsAskedAbout()
{
    QFETCH(ui::MessageBox::Answer, answer);
    QFETCH(QString, storedName);
    QFETCH(QString, shownName);
    QFETCH(bool, stillEditing);
    const qint64 id = addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    clickRow(1);
    pressEditDetails();
    renameAsAnotherUser(id, QStringLiteral("Bob's name"));
    screen->details()->txtEditClientname()->setText(QStringLiteral("Typed name"));
    ui::MessageBox::setNextAnswer(answer);
    screen->cmdUpdateRecord()->click();

    const ui::MessageBox::Shown& asked = ui::MessageBox::shown().first();
    QCOMPARE(asked.buttons, ui::MessageBox::Buttons::ReloadOverwriteCancel);
    QVERIFY2(asked.text.startsWith(QStringLiteral("bob changed this client on ")), qPrintable(asked.text));
    QCOMPARE(stored(id).text(QStringLiteral("ClientName")), storedName);
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::ClientName), shownName);
    QCOMPARE(screen->details()->txtEditClientname()->text(), shownName);
    QCOMPARE(screen->details()->isEnabled(), stillEditing);
    QCOMPARE(screen->cmdUpdateRecord()->isEnabled(), stillEditing);
    QVERIFY(!data::isConnectionOpen());
    if (stillEditing)
        return;

    // The grid now holds the stored version: the next save goes through unasked.
    ui::MessageBox::clearShown();
    pressEditDetails();
    screen->details()->txtEditCompany()->setText(QStringLiteral("Next Co"));
    screen->cmdUpdateRecord()->click();
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QCOMPARE(ui::MessageBox::lastText(), shownName + QStringLiteral("'s record updated"));
    QCOMPARE(stored(id).text(QStringLiteral("Company")), QStringLiteral("Next Co"));
}

// The row's version is bookkeeping: no column of the grid, where a screen reader would
// announce it, yet it goes with its row through a sort and a save still notices
// another desk's change.
void ResultsEditingTest::versionIsNoColumnYetAChangeMeanwhileIsNoticed()
{
    // The grid model and the accessible table both report exactly data::kGridColumnCount columns.
    // Worked: sorting Ann and Bob by name with true puts Bob in row 1, and saving there still
    // detects bob's rename. The row's version therefore moved with Bob's row, and Cancel leaves
    // both Robert and the old company stored.
    addClient(QStringLiteral("Ann"));
    const qint64 bob = addClient(QStringLiteral("Bob"));
    frmResults* screen = openResults();
    ui::Grid* grid = screen->grid();
    QCOMPARE(grid->model()->columnCount(), data::kGridColumnCount);
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(announced && announced->tableInterface());
    QCOMPARE(announced->tableInterface()->columnCount(), data::kGridColumnCount);

    grid->sortByColumn(ResultColumn::ClientName, true);
    QCOMPARE(grid->textMatrix(1, ResultColumn::ClientName), QStringLiteral("Bob"));
    clickRow(1);
    pressEditDetails();
    renameAsAnotherUser(bob, QStringLiteral("Robert"));
    screen->details()->txtEditCompany()->setText(QStringLiteral("Typed Co"));
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Cancel);
    screen->cmdUpdateRecord()->click();
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QCOMPARE(ui::MessageBox::shown().first().buttons, ui::MessageBox::Buttons::ReloadOverwriteCancel);
    QCOMPARE(stored(bob).text(QStringLiteral("ClientName")), QStringLiteral("Robert"));
    QVERIFY(stored(bob).text(QStringLiteral("Company")) != QStringLiteral("Typed Co"));
}

// The other desk's change is plain SQL that sets Phone, raises RowVersion and records ChangedBy.
// The question names what changed there: "phone". Overwrite then stores the typed name but keeps
// the other desk's phone and the unchanged company, and the grid, the panel and the row's version
// all take on the stored values.
void ResultsEditingTest::overwriteKeepsWhatTheOtherUserChanged()
{
    const qint64 id = addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    clickRow(1);
    pressEditDetails();
    m_db->execute(QStringLiteral("update ClientDetails set Phone='999', RowVersion=RowVersion+1, ChangedBy='bob' "
                                 "where ClientID=?"),
                  {id});
    screen->details()->txtEditClientname()->setText(QStringLiteral("Typed name"));

    // First left unanswered (Cancel), to see the row while the question is open.
    QString rowWhileAsked;
    // With no answer queued, this handler runs while the question is open. It records the grid
    // cell so the test can see that the row shows the stored name while the user decides.
    ui::MessageBox::setUnansweredHandler(
        [&](const ui::MessageBox::Shown&) { rowWhileAsked = screen->grid()->textMatrix(1, ResultColumn::ClientName); });
    screen->cmdUpdateRecord()->click();
    failOnUnansweredQuestions();
    QCOMPARE(rowWhileAsked, QStringLiteral("Sample Client"));
    const QString question = ui::MessageBox::lastText();
    QVERIFY2(question.contains(QStringLiteral("Changed there: phone.")), qPrintable(question));
    // Still editing after Cancel: the row follows the panel again.
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::ClientName), QStringLiteral("Typed name"));

    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Overwrite);
    screen->cmdUpdateRecord()->click();
    const data::RecordSet row = stored(id);
    QCOMPARE(row.text(QStringLiteral("ClientName")), QStringLiteral("Typed name"));
    QCOMPARE(row.text(QStringLiteral("Phone")), QStringLiteral("999"));
    QCOMPARE(row.text(QStringLiteral("Company")), QStringLiteral("Sample Client Ltd"));
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("Typed name's record updated"));
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::ClientName), QStringLiteral("Typed name"));
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::Phone), QStringLiteral("999"));
    QCOMPARE(screen->details()->txtEditPhone()->toPlainText(), QStringLiteral("999"));
    // The version the grid keeps for the row equals the stored RowVersion, so the next save will
    // not ask again.
    QCOMPARE(search::shownVersion(screen, 1), row.field(QStringLiteral("RowVersion")).toLongLong());
}

// After the delete is confirmed, the second question asks about the meanwhile change. Yes deletes
// anyway; No keeps the client.
void ResultsEditingTest::deleteOfAClientChangedMeanwhile_data()
{
    QTest::addColumn<bool>("deleteAnyway");
    QTest::newRow("delete anyway") << true;
    QTest::newRow("keep it") << false;
}

// Two answers are queued in order: Ok for the delete confirmation, then Yes or No for the conflict
// question, which is the second box shown (index 1). Worked: with Ann and Bob, deleting leaves 2
// grid rows (header and Ann). Keeping leaves 3 rows, with row 2 showing Robert as now stored and
// the panel back in view mode.
void ResultsEditingTest::deleteOfAClientChangedMeanwhile()
{
    QFETCH(bool, deleteAnyway);
    addClient(QStringLiteral("Ann"));
    const qint64 bob = addClient(QStringLiteral("Bob"));
    frmResults* screen = openResults();
    clickRow(2);
    pressEditDetails();
    renameAsAnotherUser(bob, QStringLiteral("Robert"));
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Ok);
    ui::MessageBox::setNextAnswer(deleteAnyway ? ui::MessageBox::Answer::Yes : ui::MessageBox::Answer::No);
    screen->cmdDelete()->click();

    QVERIFY2(ui::MessageBox::shown().at(1).text.startsWith(QStringLiteral("bob changed this client on ")),
             qPrintable(ui::MessageBox::shown().at(1).text));
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientID = ?"), {bob}),
             deleteAnyway ? 0 : 1);
    QCOMPARE(screen->grid()->rows(), deleteAnyway ? 2 : 3);
    if (!deleteAnyway) {
        // Kept, and shown as stored now.
        QCOMPARE(screen->grid()->textMatrix(2, ResultColumn::ClientName), QStringLiteral("Robert"));
        QCOMPARE(screen->details()->txtEditClientname()->text(), QStringLiteral("Robert"));
        QVERIFY(!screen->details()->isEnabled());
    }
}

// The interaction dialog opens with the client's follow-up date, time and status. Adding a comment
// stores a "COMMENTS ADDED BY" block at the head of the log. The same values then appear in the
// grid row, in the view-mode boxes and in the date picker, so a later edit starts from them.
// Worked: 11:00 shows as "11:00 AM".
void ResultsEditingTest::interactionUpdatesRowAndPanel()
{
    const qint64 id = addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    clickRow(1);
    QVERIFY(screen->cmdAddComments()->isEnabled());
    screen->cmdAddComments()->click();
    auto* dialog = screen->findChild<clients::frmUpdateComments*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->dtFUO()->value(), std::optional(QDate(2007, 3, 15)));
    QCOMPARE(dialog->dtFUOtime()->value(), std::optional(QTime(15, 7)));
    QCOMPARE(dialog->cmbEditStatus()->currentText(), QStringLiteral("Contacted"));
    dialog->txtUpdateComments()->setPlainText(QStringLiteral("Sent the price list"));
    dialog->dtFUO()->setValue(QDate(2007, 3, 5));
    dialog->dtFUOtime()->setValue(QTime(11, 0));
    QVERIFY(ui::SelectComboItem(dialog->cmbEditStatus(), QStringLiteral("Interested")));
    dialog->cmdNewComment()->click();

    const QString log = stored(id).text(QStringLiteral("Comments"));
    QVERIFY(log.startsWith(QStringLiteral("COMMENTS ADDED BY :sales1\r\n") + kStampLines));
    QCOMPARE(screen->txtComments()->logText(), log);
    const ui::Grid* grid = screen->grid();
    QCOMPARE(grid->textMatrix(1, ResultColumn::FollowUpOn), QStringLiteral("05/03/2007"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::LastModifiedOn), QStringLiteral("12/03/2007"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::FollowUpTime), QStringLiteral("11:00 AM"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::Status), QStringLiteral("Interested"));
    search::DetailsPanel* panel = screen->details();
    QCOMPARE(panel->txtEditStatus()->text(), QStringLiteral("Interested"));
    QCOMPARE(panel->txteditFUO()->text(), QStringLiteral("05 Mar 2007"));
    QCOMPARE(panel->txtFUOtime()->text(), QStringLiteral("11:00 AM"));
    QCOMPARE(panel->txteditLMO()->text(), QStringLiteral("12 Mar 2007"));
    QCOMPARE(panel->dtFUO()->value(), std::optional(QDate(2007, 3, 5)));
}

// Closing the dialog without adding the comment changes no grid cell, no shown or stored log, and
// leaves LastModifiedOn null.
void ResultsEditingTest::interactionCloseBoxChangesNothing()
{
    const qint64 id = addClient(QStringLiteral("Sample Client"));
    frmResults* screen = openResults();
    clickRow(1);
    // Copies every cell of row 1 before the dialog opens, so all columns can be compared
    // afterwards.
    const QStringList before = [&] {
        QStringList cells;
        for (int col = 0; col < screen->grid()->cols(); ++col)
            cells << screen->grid()->textMatrix(1, col);
        return cells;
    }();
    screen->cmdAddComments()->click();
    auto* dialog = screen->findChild<clients::frmUpdateComments*>();
    QVERIFY(dialog);
    dialog->txtUpdateComments()->setPlainText(QStringLiteral("never stored"));
    dialog->close();
    for (int col = 0; col < screen->grid()->cols(); ++col)
        QCOMPARE(screen->grid()->textMatrix(1, col), before[col]);
    QCOMPARE(screen->txtComments()->logText(), kLog);
    QCOMPARE(stored(id).text(QStringLiteral("Comments")), kLog);
    QVERIFY(stored(id).isNull(QStringLiteral("LastModifiedOn")));
}

// ProposalSentOn is set on every client, so the reloaded rows can be checked for a column filled
// from the table, shown day/month/year. After deleting the third client the list reloads: 4
// clients give 5 grid rows, serials run 1 to 4 again, and the first row is selected and shown in
// view mode with Delete disabled.
void ResultsEditingTest::deleteOneOfFive()
{
    QList<qint64> ids;
    for (const char* name : {"Ann", "Bob", "Cid", "Dee", "Eve"})
        ids << addClient(QLatin1String(name));
    m_db->execute(QStringLiteral("update ClientDetails set ProposalSentOn='2007-02-01'"));
    frmResults* screen = openResults();
    clickRow(3);
    pressEditDetails();
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Ok);
    screen->cmdDelete()->click();

    // The confirmation is an OK/Cancel box titled "Delete". Ok was queued, so the delete goes
    // ahead.
    QCOMPARE(ui::MessageBox::shown().last().text, QStringLiteral("Do you want to delete the record"));
    QCOMPARE(ui::MessageBox::shown().last().title, QStringLiteral("Delete"));
    QCOMPARE(ui::MessageBox::shown().last().buttons, ui::MessageBox::Buttons::OkCancel);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 4);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientID=?"), {ids[2]}), 0);

    frmResults* fresh = results();
    QVERIFY(fresh);
    QCOMPARE(fresh->grid()->rows(), 5);
    QCOMPARE(fresh->lblSearchresults()->text(), QStringLiteral("4 Results Found"));
    for (int row = 1; row <= 4; ++row) {
        QCOMPARE(fresh->grid()->textMatrix(row, ResultColumn::Serial), QString::number(row));
        QVERIFY(fresh->grid()->textMatrix(row, ResultColumn::ClientName) != QStringLiteral("Cid"));
        QCOMPARE(fresh->grid()->textMatrix(row, ResultColumn::ProposalSentOn), QStringLiteral("01/02/2007"));
    }
    QCOMPARE(frmResults::state().selectedRow, 1);
    QCOMPARE(fresh->details()->txtEditClientname()->text(), fresh->grid()->textMatrix(1, ResultColumn::ClientName));
    QVERIFY(!fresh->details()->isEnabled());
    QVERIFY(fresh->cmdEditRecord()->isEnabled());
    QVERIFY(!fresh->cmdDelete()->isEnabled());
    QCOMPARE(fresh->grid()->selectionBehavior(), QAbstractItemView::SelectRows);
}

// Deleting the last client leaves only the header row and an empty panel. Every record action is
// disabled, and Search again is the only way on.
void ResultsEditingTest::deleteTheOnlyClient()
{
    addClient(QStringLiteral("Alone"));
    frmResults* screen = openResults();
    clickRow(1);
    pressEditDetails();
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Ok);
    screen->cmdDelete()->click();
    frmResults* fresh = results();
    QCOMPARE(fresh->grid()->rows(), 1);
    QCOMPARE(fresh->lblSearchresults()->text(), QStringLiteral("0 Results Found"));
    QVERIFY(fresh->details()->txtEditClientid()->text().isEmpty());
    for (QPushButton* button : {fresh->cmdEditRecord(), fresh->cmdEditReset(), fresh->cmdUpdateRecord(),
                                fresh->cmdDelete(), fresh->cmdAddComments()})
        QVERIFY(!button->isEnabled());
    QVERIFY(fresh->cmdSearchagain()->isEnabled());
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 0);
}

// Emitting a click on header row 0 sorts by name, giving Ann Bob Cid Dee Eve. The serial column
// keeps each client's arrival number, so Ann in row 1 shows 2. After Dee is deleted the same
// screen shows the rest in arrival order, numbered 1 to 4 afresh. The spy on dataChanged counts
// cell writes, and it must stay at zero.
void ResultsEditingTest::deleteInASortedGridShowsArrivalOrder()
{
    for (const char* name : {"Cid", "Ann", "Eve", "Bob", "Dee"})
        addClient(QLatin1String(name));
    frmResults* screen = openResults();
    ui::Grid* grid = screen->grid();
    emit grid->cellClicked(0, ResultColumn::ClientName); // Ann Bob Cid Dee Eve
    QCOMPARE(grid->textMatrix(1, ResultColumn::Serial), QStringLiteral("2"));
    clickRow(4); // Dee
    pressEditDetails();
    QSignalSpy cellWrites(grid->gridModel(), &QAbstractItemModel::dataChanged);
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Ok);
    screen->cmdDelete()->click();

    // As a fresh load would show them, the rest in the order they arrived, numbered
    // afresh, without a cell being rewritten.
    QCOMPARE(results(), screen);
    const QStringList expected{"Cid", "Ann", "Eve", "Bob"};
    QCOMPARE(grid->rows(), 5);
    for (int row = 1; row <= 4; ++row) {
        QCOMPARE(grid->textMatrix(row, ResultColumn::ClientName), expected[row - 1]);
        QCOMPARE(grid->textMatrix(row, ResultColumn::Serial), QString::number(row));
    }
    QCOMPARE(cellWrites.size(), 0);
    QCOMPARE(screen->lblSearchresults()->text(), QStringLiteral("4 Results Found"));
    QCOMPARE(screen->details()->txtEditClientname()->text(), QStringLiteral("Cid"));
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientName='Dee'")), 0);
}

// Cancel at the confirmation leaves the same screen, both clients, and the panel still editing Bob
// with Delete enabled.
void ResultsEditingTest::deleteCancelled()
{
    addClient(QStringLiteral("Ann"));
    addClient(QStringLiteral("Bob"));
    frmResults* screen = openResults();
    clickRow(2);
    pressEditDetails();
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Cancel);
    screen->cmdDelete()->click();
    QCOMPARE(results(), screen);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 2);
    QCOMPARE(screen->grid()->rows(), 3);
    QVERIFY(screen->details()->isEnabled());
    QVERIFY(screen->cmdDelete()->isEnabled());
    QCOMPARE(screen->details()->txtEditClientname()->text(), QStringLiteral("Bob"));
}

// The client is deleted behind the screen's back before Delete is pressed. The screen reports that
// it is no longer in the database and reloads, leaving Ann alone in the grid and in the panel,
// with the connection closed.
void ResultsEditingTest::deleteOfAClientGoneMeanwhile()
{
    addClient(QStringLiteral("Ann"));
    const qint64 bob = addClient(QStringLiteral("Bob"));
    frmResults* screen = openResults();
    clickRow(2);
    pressEditDetails();
    m_db->execute(QStringLiteral("delete from ClientDetails where ClientID=?"), {bob}); // another window
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Ok);
    screen->cmdDelete()->click();

    QVERIFY(ui::MessageBox::lastText().contains(QStringLiteral("no longer in the database")));
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 1);
    frmResults* fresh = results();
    QCOMPARE(fresh->grid()->rows(), 2);
    QCOMPARE(fresh->details()->txtEditClientname()->text(), QStringLiteral("Ann"));
    QVERIFY(!data::isConnectionOpen());
}

// The database is made to reject deletes. The error is shown, the screen is not reloaded, both
// clients remain, and the panel stays in edit mode so the user can try again.
void ResultsEditingTest::failedDeleteLeavesEverything()
{
    addClient(QStringLiteral("Ann"));
    addClient(QStringLiteral("Bob"));
    frmResults* screen = openResults();
    clickRow(2);
    pressEditDetails();
    m_db->refuseWrites(QStringLiteral("delete"), QStringLiteral("refused by the test"));
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Ok);
    screen->cmdDelete()->click();

    QVERIFY(ui::MessageBox::lastText().contains(QStringLiteral("refused by the test")));
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(results(), screen); // not reloaded
    QCOMPARE(screen->grid()->rows(), 3);
    QVERIFY(screen->details()->isEnabled());
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 2);
}

// Generates main for the fixture. The moc include is needed because the Q_OBJECT class is defined
// in this source file.
QTEST_MAIN(ResultsEditingTest)
#include "test_results_editing.moc"
