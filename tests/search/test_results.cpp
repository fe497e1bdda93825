/*
 * Tests the search results screen against a test database: how joined client rows become grid
 * cells, how a filter narrows them, how a click fills the details panel, keyboard and header
 * behaviour, and rows that arrive after the window shows. init gives each test a fresh database,
 * an empty filter, a reset screen-level state and an empty record of message boxes. open() then
 * runs the search with m_filter, watches the grid's model and shows the window.
 * frmResults::state() outlives each window, so the tests read it to see what a click, a sort or a
 * reload leaves behind. Message boxes are checked through ui::MessageBox's record of shown texts.
 */
#include "core/Clock.h"
#include "data/clients/SearchFilter.h"
#include "search/DetailsPanel.h"
#include "search/ResultsLoad.h"
#include "search/frmResults.h"
#include "support/GridInput.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/LogView.h"
#include "ui/MessageBox.h"
#include "ui/Pickers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using search::frmResults;
namespace ResultColumn = search::ResultColumn;

class ResultsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prepareWidgetTests(); }
    void init();
    void loadListsJoinedClientsWithTheirCells();
    void filterNarrowsAndCountsOne();
    void storedDateAndTimeFormsShowAlike_data();
    void storedDateAndTimeFormsShowAlike();
    void clickFillsThePanelInViewMode();
    void missingClientAndNullTextsShowEmptyBoxes();
    void clientWithoutFollowUpKeepsNoEarlierClientsDate();
    void arrowKeysStopAtTheEnds();
    void f1EnablesOnlyOnceAClientIsShown();
    void headerSortsByColumnKind_data();
    void headerSortsByColumnKind();
    void selectedRowFollowsTheShownClientAfterASort();
    void resultsComeInClientIdOrder();
    void rowsArriveAfterTheWindowIsUp();
    void closingDuringALoadStopsIt();

private:
    qint64 addClient(const QVariantMap& columns);
    std::unique_ptr<frmResults> open();
    std::unique_ptr<TestDatabase> m_db;
    // The filter open() searches with. init clears it, so each test starts with no criteria.
    data::SearchFilter m_filter;
};

qint64 ResultsTest::addClient(const QVariantMap& columns)
{
    // Status 1 and city 20 are defaults. QMap::insert with a whole map replaces equal keys, so the
    // caller's columns override them.
    QVariantMap all{{QStringLiteral("StatusID"), 1}, {QStringLiteral("City"), 20}};
    all.insert(columns);
    // One '?' per column. keys() and values() of the same map come in the same key order, so each
    // bound value lands in its own column.
    QStringList marks(all.size(), QStringLiteral("?"));
    m_db->execute(
        QStringLiteral("insert into ClientDetails (%1) values (%2)").arg(all.keys().join(u','), marks.join(u',')),
        all.values());
    // Reads back the highest ClientID, which is the new row's id as long as ids only grow.
    return m_db->count(QStringLiteral("select max(ClientID) from ClientDetails"));
}

std::unique_ptr<frmResults> ResultsTest::open()
{
    auto screen = std::make_unique<frmResults>();
    screen->search(m_filter);
    watchGridModel(screen->grid());
    screen->show();
    // The caller owns the window. Dropping or replacing the pointer destroys it, which
    // closingDuringALoadStopsIt relies on.
    return screen;
}

void ResultsTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_filter.clear();
    // state() lives across tests, so it is reset here; otherwise a previous test's selection and
    // sort direction would carry over.
    frmResults::state() = {};
    ui::MessageBox::clearShown();
}

void ResultsTest::loadListsJoinedClientsWithTheirCells()
{
    const qint64 full = addClient({{"ClientName", "Asha Rao"},
                                   {"Company", "Acme Ltd"},
                                   {"FollowUpOn", "2007-03-05"},
                                   {"FollowUpTime", "15:07:00"},
                                   {"LastModifiedOn", "2007-03-09"},
                                   {"DemoGivenOn", "2007-02-01"},
                                   {"Designation", "CTO"},
                                   {"CompanySize", "50"}});
    // Rows whose status or city has no match are left out. Four inserts therefore give two results
    // and three grid rows, counting the header.
    addClient({{"ClientName", "No status"}, {"StatusID", 999}});
    addClient({{"ClientName", "No city"}, {"City", 9999}});
    addClient({{"ClientName", "Nulls"}});

    auto screen = open();
    const ui::Grid* grid = screen->grid();
    QCOMPARE(grid->rows(), 3);
    QCOMPARE(screen->lblSearchresults()->text(), QStringLiteral("2 Results Found"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::Serial), QStringLiteral("1"));
    QCOMPARE(grid->textMatrix(2, ResultColumn::Serial), QStringLiteral("2"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::ClientId), QString::number(full));
    QCOMPARE(grid->textMatrix(1, ResultColumn::Status), QStringLiteral("New Lead"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::City), QStringLiteral("Bangalore"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::Country), QStringLiteral("India"));
    // The grid shows dates as day/month/year and times in 12-hour form with AM or PM.
    QCOMPARE(grid->textMatrix(1, ResultColumn::FollowUpOn), QStringLiteral("05/03/2007"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::LastModifiedOn), QStringLiteral("09/03/2007"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::FollowUpTime), QStringLiteral("3:07 PM"));
    // For the demo column only the round trip is fixed: readGridDate must turn the cell back into
    // the stored day.
    QCOMPARE(search::readGridDate(grid->textMatrix(1, ResultColumn::DemoGivenOn)), QDate(2007, 2, 1));
    QCOMPARE(grid->textMatrix(1, ResultColumn::CompanySize), QStringLiteral("50"));
    // The client with only a name shows empty cells wherever a null is stored.
    for (int col : {ResultColumn::FollowUpOn, ResultColumn::LastModifiedOn, ResultColumn::FollowUpTime,
                    ResultColumn::Company, ResultColumn::DemoGivenOn})
        QCOMPARE(grid->textMatrix(2, col), QString());

    // These are the captions right after loading. clickFillsThePanelInViewMode expects other
    // captions once a client has been clicked.
    QCOMPARE(grid->textMatrix(0, ResultColumn::ClientId), QStringLiteral("ID"));
    QCOMPARE(grid->textMatrix(0, ResultColumn::DemoScheduledOn), QStringLiteral(" Demo scheduled on"));
    QCOMPARE(grid->textMatrix(0, ResultColumn::CompanySize), QString());
    QVERIFY(grid->isColumnHidden(ResultColumn::FollowUpTime) && grid->isColumnHidden(ResultColumn::ProposalSentOn));
    // With no client shown, the comments log holds a single CRLF.
    QCOMPARE(screen->txtComments()->logText(), QStringLiteral("\r\n"));
    // Nothing that edits or deletes a client is enabled until one is shown, while Search again is
    // enabled.
    for (QPushButton* button : {screen->cmdEditRecord(), screen->cmdEditReset(), screen->cmdUpdateRecord(),
                                screen->cmdDelete(), screen->cmdAddComments()})
        QVERIFY(!button->isEnabled());
    QVERIFY(screen->cmdSearchagain()->isEnabled());
    QVERIFY(!screen->details()->isEnabled());
    // The panel's lists are already filled at load, even though the panel is disabled.
    QVERIFY(screen->details()->cmbEditStatus()->count() > 0);
    QVERIFY(screen->details()->cmbEditCountry()->findText(QStringLiteral("India")) >= 0);
}

void ResultsTest::filterNarrowsAndCountsOne()
{
    addClient({{"ClientName", "A"}, {"Company", "Acme"}});
    addClient({{"ClientName", "B"}, {"Company", "acme west"}});
    addClient({{"ClientName", "C"}, {"Company", "Beta Acme"}});
    using F = data::SearchField;
    using M = data::SearchMatch;
    // The company must start with "acme" and the name must contain "a". Only the first row has
    // both: the second name has no "a", and the third company starts otherwise. The first row
    // still matches despite the differing case.
    m_filter = {
        {{F::Company, M::Prefix, {QStringLiteral("acme")}}, {F::ClientName, M::Contains, {QStringLiteral("a")}}}};
    auto screen = open();
    QCOMPARE(screen->lblSearchresults()->text(), QStringLiteral("1 Results Found"));
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::Company), QStringLiteral("Acme"));

    // Text that would break a pasted statement only searches for itself.
    m_filter = {{{F::Company, M::Prefix, {QStringLiteral("x' or '1'='1")}}}};
    screen = open();
    QCOMPARE(screen->lblSearchresults()->text(), QStringLiteral("0 Results Found"));
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

void ResultsTest::storedDateAndTimeFormsShowAlike_data()
{
    QTest::addColumn<QString>("storedDate");
    QTest::addColumn<QString>("storedTime");
    QTest::addColumn<QString>("dateCell");
    QTest::addColumn<QString>("timeCell");
    QTest::newRow("ISO") << "2007-03-05"
                         << "15:07:00"
                         << "05/03/2007"
                         << "3:07 PM";
    QTest::newRow("with a time part") << "2007-03-05 00:00:00"
                                      << "1899-12-30 09:05:00"
                                      << "05/03/2007"
                                      << "9:05 AM";
    QTest::newRow("T separator, minutes only") << "2007-12-31T00:00:00"
                                               << "00:30"
                                               << "31/12/2007"
                                               << "12:30 AM";
    QTest::newRow("noon") << "2000-01-01"
                          << "12:00:00"
                          << "01/01/2000"
                          << "12:00 PM";
    QTest::newRow("impossible day and minute stay empty") << "2007-02-30"
                                                          << "10:75:00"
                                                          << ""
                                                          << "";
    QTest::newRow("impossible month and second, with time parts") << "2007-13-01 00:00:00"
                                                                  << "1899-12-30 09:05:61"
                                                                  << ""
                                                                  << "";
    QTest::newRow("unreadable stays empty") << "soon"
                                            << "later"
                                            << ""
                                            << "";
}

// Each row stores one date form and one time form and expects the grid's single display form. An
// impossible day, month, minute or second shows an empty cell rather than a value rolled over into
// the next unit.
void ResultsTest::storedDateAndTimeFormsShowAlike()
{
    if (TestDatabase::onPostgreSql())
        QSKIP("dates and times stored as free text: only SQLite takes them");
    QFETCH(QString, storedDate);
    QFETCH(QString, storedTime);
    QFETCH(QString, dateCell);
    QFETCH(QString, timeCell);
    addClient({{"ClientName", "x"},
               {"FollowUpOn", storedDate},
               {"FollowUpTime", storedTime},
               {"ProposalSentOn", storedDate}});
    auto screen = open();
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::FollowUpOn), dateCell);
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::FollowUpTime), timeCell);
    QCOMPARE(search::readGridDate(screen->grid()->textMatrix(1, ResultColumn::ProposalSentOn)),
             search::readGridDate(dateCell));
}

void ResultsTest::clickFillsThePanelInViewMode()
{
    addClient({{"ClientName", "First"}});
    const qint64 id = addClient({{"ClientName", "Asha Rao"},
                                 {"Company", "Acme Ltd"},
                                 {"Designation", "CTO"},
                                 {"Email", "asha@acme.example"},
                                 {"Phone", "080 1234"},
                                 {"CompanyType", "IT"},
                                 {"CompanySize", "50"},
                                 {"FollowUpOn", "2007-03-05"},
                                 {"FollowUpTime", "15:07:00"},
                                 {"LastModifiedOn", "2007-03-09"},
                                 {"Comments", "COMMENTS ADDED BY :admin\r\nline two"},
                                 {"CompanyDescription", "Makes things"}});
    auto screen = open();
    // A second click on the client already shown must leave the panel filled and in view mode.
    clickGridCell(screen->grid(), 2, ResultColumn::ClientName);
    clickGridCell(screen->grid(), 2, ResultColumn::ClientName);

    const search::DetailsPanel* d = screen->details();
    QCOMPARE(d->txtEditClientid()->text(), QString::number(id));
    QCOMPARE(d->txtEditClientname()->text(), QStringLiteral("Asha Rao"));
    QCOMPARE(d->txtEditCompany()->text(), QStringLiteral("Acme Ltd"));
    QCOMPARE(d->txtEditDesignation()->text(), QStringLiteral("CTO"));
    QCOMPARE(d->txtEditEmailid()->toPlainText(), QStringLiteral("asha@acme.example"));
    QCOMPARE(d->txtEditPhone()->toPlainText(), QStringLiteral("080 1234"));
    QCOMPARE(d->txtEditCompanytype()->text(), QStringLiteral("IT"));
    QCOMPARE(d->txtEditCompanysize()->text(), QStringLiteral("50"));
    QCOMPARE(d->txtEditStatus()->text(), QStringLiteral("New Lead"));
    QCOMPARE(d->txtEditcity()->text(), QStringLiteral("Bangalore"));
    QCOMPARE(d->txteditCountry()->text(), QStringLiteral("India"));
    // The panel writes dates as day, short month name and year, unlike the grid's numeric form.
    QCOMPARE(d->txteditFUO()->text(), QStringLiteral("05 Mar 2007"));
    QCOMPARE(d->txteditLMO()->text(), QStringLiteral("09 Mar 2007"));
    QCOMPARE(d->txtFUOtime()->text(), QStringLiteral("3:07 PM"));
    // The pickers hold the same follow-up as values, not only as text.
    QCOMPARE(d->dtFUO()->value(), std::optional<QDate>(QDate(2007, 3, 5)));
    QCOMPARE(d->dtFUOtime()->value(), std::optional<QTime>(QTime(15, 7)));
    QCOMPARE(d->txtCompanyDescription()->toPlainText(), QStringLiteral("Makes things"));
    QCOMPARE(screen->txtComments()->logText(), QStringLiteral("COMMENTS ADDED BY :admin\r\nline two"));
    // In view mode the panel stays disabled while every box from coveringBoxes() is visible.
    QVERIFY(!d->isEnabled());
    for (QWidget* box : d->coveringBoxes())
        QVERIFY(box->isVisible());

    QVERIFY(screen->cmdEditRecord()->isEnabled());
    QVERIFY(screen->cmdAddComments()->isEnabled());
    QVERIFY(!screen->cmdUpdateRecord()->isEnabled());
    QVERIFY(!screen->cmdEditReset()->isEnabled());
    QVERIFY(!screen->cmdDelete()->isEnabled());
    // Grid row 2 is the second client inserted, the one clicked.
    QCOMPARE(frmResults::state().selectedRow, 2);

    QCOMPARE(screen->grid()->textMatrix(0, ResultColumn::ClientId), QStringLiteral("Clientid"));
    QCOMPARE(screen->grid()->textMatrix(0, ResultColumn::CompanySize), QStringLiteral("Company size"));
    QCOMPARE(screen->grid()->textMatrix(0, ResultColumn::Serial), QStringLiteral("Sl"));
}

void ResultsTest::missingClientAndNullTextsShowEmptyBoxes()
{
    addClient({{"ClientName", "Null texts"}});
    const qint64 gone = addClient({{"ClientName", "Gone"}, {"Comments", "old log"}});
    auto screen = open();

    // Called directly with row and column. Row 1 holds a client whose texts are null, and these
    // must read as empty with no message.
    screen->ShowClientDetails(1, 1);
    QCOMPARE(screen->txtComments()->logText(), QString());
    QCOMPARE(screen->details()->txtCompanyDescription()->toPlainText(), QString());
    QVERIFY(ui::MessageBox::shown().isEmpty());

    // The second client is deleted under the open screen. Its grid cells still name it, but
    // showing it clears the log and warns that it no longer exists.
    m_db->execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {gone});
    screen->ShowClientDetails(2, 2);
    QCOMPARE(screen->details()->txtEditClientname()->text(), QStringLiteral("Gone"));
    QCOMPARE(screen->txtComments()->logText(), QString());
    QVERIFY(ui::MessageBox::lastText().contains(QStringLiteral("no longer exists")));
}

void ResultsTest::clientWithoutFollowUpKeepsNoEarlierClientsDate()
{
    // The clock is fixed so the empty pickers can be compared with a known date and time.
    core::Clock::setFixed(QDateTime(QDate(2007, 3, 9), QTime(10, 0)));
    addClient({{"ClientName", "Dated"}, {"FollowUpOn", "2007-03-05"}, {"FollowUpTime", "15:07:00"}});
    addClient({{"ClientName", "Undated"}});
    auto screen = open();

    screen->ShowClientDetails(1, 1);
    // The dated client is shown first and the undated one second, the order in which the first
    // client's follow-up could stay in the pickers.
    screen->ShowClientDetails(2, 2);
    // Ticking the empty pickers in edit mode must not offer the other client's follow-up.
    const search::DetailsPanel* panel = screen->details();
    QVERIFY(!panel->dtFUO()->hasValue());
    // An empty picker shows the clock's date and time, not the previous client's values.
    QCOMPARE(panel->dtFUO()->shownDate(), QDate(2007, 3, 9));
    QVERIFY(!panel->dtFUOtime()->hasValue());
    QCOMPARE(panel->dtFUOtime()->shownTime(), QTime(10, 0));
    core::Clock::reset();
}

void ResultsTest::arrowKeysStopAtTheEnds()
{
    for (const char* name : {"one", "two", "three", "four"})
        addClient({{"ClientName", name}});
    auto screen = open();
    ui::Grid* grid = screen->grid();
    grid->setFocus();

    // Row 4 holds the last of the four clients. Down onto it shows that client, and a second Down
    // leaves the selection at 4.
    grid->setCurrentRow(3);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentRow(), 4);
    QCOMPARE(frmResults::state().selectedRow, 4);
    QCOMPARE(screen->details()->txtEditClientname()->text(), QStringLiteral("four"));
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(frmResults::state().selectedRow, 4);

    grid->setCurrentRow(1);
    // Row 0 is the header, so Up from row 1 stays on row 1 and shows the first client.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(frmResults::state().selectedRow, 1);
    QCOMPARE(screen->details()->txtEditClientname()->text(), QStringLiteral("one"));
    QVERIFY(screen->cmdEditRecord()->isEnabled());
}

void ResultsTest::f1EnablesOnlyOnceAClientIsShown()
{
    addClient({{"ClientName", "one"}});
    auto screen = open();
    // Before any client is shown, F1 only warns. Once one is shown, F1 enables update, reset and
    // comments, but leaves delete and the panel off.
    QTest::keyClick(screen->grid(), Qt::Key_F1);
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("Please select a client"));
    QVERIFY(!screen->cmdUpdateRecord()->isEnabled());

    ui::MessageBox::clearShown();
    screen->ShowClientDetails(1, 1);
    QTest::keyClick(screen->grid(), Qt::Key_F1);
    QVERIFY(ui::MessageBox::shown().isEmpty());
    QVERIFY(screen->cmdUpdateRecord()->isEnabled());
    QVERIFY(screen->cmdEditReset()->isEnabled());
    QVERIFY(screen->cmdAddComments()->isEnabled());
    QVERIFY(!screen->cmdDelete()->isEnabled());
    QVERIFY(!screen->details()->isEnabled());
}

void ResultsTest::headerSortsByColumnKind_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("gridCol");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QList<int>>("ascending"); // indexes into stored

    // Each row stores values in one column for clients named c0, c1 and so on, and lists the
    // ascending order as indexes into stored.
    QTest::newRow("follow-up date by date, not by day")
        << QStringLiteral("FollowUpOn") << int(ResultColumn::FollowUpOn)
        << QStringList{"2007-03-05", "2006-12-31", "2007-01-20"} << QList<int>{1, 2, 0};
    // The empty entry is stored as NULL and sorts first when ascending.
    QTest::newRow("last modified by date") << QStringLiteral("LastModifiedOn") << int(ResultColumn::LastModifiedOn)
                                           << QStringList{"2010-01-02", "2009-02-01", ""} << QList<int>{2, 1, 0};
    QTest::newRow("hidden demo date by date")
        << QStringLiteral("DemoScheduledon") << int(ResultColumn::DemoScheduledOn)
        << QStringList{"2008-11-02", "2008-02-11", "2007-12-30"} << QList<int>{2, 1, 0};
    // Numbers compare as numbers, so 9 comes before 100; non-numbers follow as text, so "1a" comes
    // before "large".
    QTest::newRow("numbers as numbers, then text") << QStringLiteral("CompanySize") << int(ResultColumn::CompanySize)
                                                   << QStringList{"100", "9", "large", "1a"} << QList<int>{1, 0, 3, 2};
    // "nan" and "inf" count as text, so ascending gives 1, 2, "inf", "nan".
    QTest::newRow("nan and inf sort as text") << QStringLiteral("CompanySize") << int(ResultColumn::CompanySize)
                                              << QStringList{"2", "nan", "1", "inf"} << QList<int>{2, 0, 3, 1};
    QTest::newRow("text alphabetically") << QStringLiteral("Company") << int(ResultColumn::Company)
                                         << QStringList{"beta", "Alpha", "gamma"} << QList<int>{1, 0, 2};
}

void ResultsTest::headerSortsByColumnKind()
{
    QFETCH(QString, column);
    QFETCH(int, gridCol);
    QFETCH(QStringList, stored);
    QFETCH(QList<int>, ascending);
    for (int i = 0; i < stored.size(); ++i) {
        QVariantMap row{{QStringLiteral("ClientName"), QStringLiteral("c%1").arg(i)}};
        // An empty stored entry becomes a null value.
        row.insert(column, stored.at(i).isEmpty() ? QVariant() : QVariant(stored.at(i)));
        addClient(row);
    }
    auto screen = open();
    const ui::Grid* grid = screen->grid();
    const auto order = [grid] {
        QList<int> names;
        for (int row = 1; row < grid->rows(); ++row)
            names << grid->textMatrix(row, ResultColumn::ClientName).mid(1).toInt();
        return names;
    };
    // A hidden column's header takes a click only once it is shown; its sort is what counts here.
    screen->grid()->setColumnHidden(gridCol, false);
    clickGridCell(screen->grid(), 0, gridCol);
    QCOMPARE(order(), ascending);
    // A second click on the same header reverses the order.
    clickGridCell(screen->grid(), 0, gridCol);
    QList<int> descending(ascending.rbegin(), ascending.rend());
    QCOMPARE(order(), descending);
    // After one header click selectedRowFollowsTheShownClientAfterASort sees the flag true; after
    // two clicks it is false. The flag therefore flips with every click rather than matching the
    // order shown.
    QVERIFY(!frmResults::state().sortDescending);
}

void ResultsTest::selectedRowFollowsTheShownClientAfterASort()
{
    addClient({{"ClientName", "Carol"}});
    addClient({{"ClientName", "Alice"}});
    addClient({{"ClientName", "Bob"}});
    auto screen = open();
    ui::Grid* grid = screen->grid();
    // Before any sort, rows follow insertion order, so row 1 is the first client added.
    clickGridCell(grid, 1, ResultColumn::ClientName);
    QCOMPARE(screen->details()->txtEditClientname()->text(), QStringLiteral("Carol"));

    // Sorting by name moves the shown client to row 3, and the stored selection and the panel
    // follow it.
    clickGridCell(grid, 0, ResultColumn::ClientName);
    QCOMPARE(grid->textMatrix(3, ResultColumn::ClientName), QStringLiteral("Carol"));
    QCOMPARE(frmResults::state().selectedRow, 3);
    QCOMPARE(screen->details()->txtEditClientname()->text(), QStringLiteral("Carol"));

    // The screen-level values survive the window's reload.
    screen = open();
    QCOMPARE(frmResults::state().selectedRow, 3);
    QVERIFY(frmResults::state().sortDescending);
}

void ResultsTest::resultsComeInClientIdOrder()
{
    // The company index would hand these over alphabetically.
    addClient({{"ClientName", "first"}, {"Company", "Acme Zeta"}});
    addClient({{"ClientName", "second"}, {"Company", "Acme Alpha"}});
    addClient({{"ClientName", "third"}, {"Company", "acme Mid"}});
    // The prefix "acme" matches all three companies despite mixed case, and the grid must list
    // them in insertion order.
    m_filter = {{{data::SearchField::Company, data::SearchMatch::Prefix, {QStringLiteral("acme")}}}};
    auto screen = open();
    QCOMPARE(screen->grid()->rows(), 4);
    for (int row = 1; row <= 3; ++row)
        QCOMPARE(screen->grid()->textMatrix(row, ResultColumn::ClientName),
                 (QStringList{"first", "second", "third"}[row - 1]));
}

namespace {

void addManyClients(TestDatabase& db, int count)
{
    // A recursive common table expression makes count rows in one statement, named "client 1" to
    // "client N", each with status 1 and city 20 so that every row joins.
    db.execute(QStringLiteral("insert into ClientDetails (ClientName, Company, StatusID, City) "
                              "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                              "select 'client ' || i, 'Company ' || i, 1, 20 from n"),
               {count});
}

// Rows arrive on their own while these live.
struct ArrivingRows {
    // open() no longer waits for the whole load, and the wait for the first rows is zero, so the
    // window can show before all the rows are in.
    ArrivingRows()
    {
        search::ResultsLoad::waitForWholeLoads(false);
        search::ResultsLoad::setFirstRowsWait(std::chrono::milliseconds(0));
    }
    // Restores whole loads and an 80 ms first-rows wait. The destructor also runs when a failed
    // check returns early from the test.
    ~ArrivingRows()
    {
        search::ResultsLoad::waitForWholeLoads(true);
        search::ResultsLoad::setFirstRowsWait(std::chrono::milliseconds(80));
    }
};

} // namespace

void ResultsTest::rowsArriveAfterTheWindowIsUp()
{
    addManyClients(*m_db, 20000);
    ArrivingRows arriving;
    auto screen = open();
    ui::Grid* grid = screen->grid();
    // Whether the load is still running depends on timing. Both branches end with the grid
    // ascending by ClientID and sortDescending set.
    if (screen->isLoading()) {
        QVERIFY(screen->lblSearchresults()->text().startsWith(QStringLiteral("Searching...")));
        // A header clicked meanwhile sorts the whole result once it is in.
        emit grid->cellClicked(0, ResultColumn::ClientId);
    } else {
        grid->sortByColumn(ResultColumn::ClientId, false);
        frmResults::state().sortDescending = true;
    }
    // Waits up to a minute for the load to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 60000);
    QCOMPARE(grid->rows(), 20001);
    QCOMPARE(screen->lblSearchresults()->text(), QStringLiteral("20000 Results Found"));
    QCOMPARE(grid->textMatrix(1, ResultColumn::ClientName), QStringLiteral("client 1"));
    QCOMPARE(grid->textMatrix(20000, ResultColumn::ClientName), QStringLiteral("client 20000"));
    // Serial numbers reach 20000 and follow the sorted client order.
    QCOMPARE(grid->textMatrix(20000, ResultColumn::Serial), QStringLiteral("20000"));
    // After the load, the current row is back on the first result.
    QCOMPARE(grid->currentRow(), 1);
    QVERIFY(frmResults::state().sortDescending);
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

void ResultsTest::closingDuringALoadStopsIt()
{
    addManyClients(*m_db, 20000);
    {
        ArrivingRows arriving;
        // Each returned window is discarded and destroyed at once, in whatever state its load is
        // in.
        for (int i = 0; i < 3; ++i)
            open(); // closed again at once, mid-load or not
    }
    // The guard has ended, so this search waits for its whole load. A full grid of 20001 rows and
    // no message show that the stopped loads left nothing behind to disturb it.
    auto screen = open();
    QCOMPARE(screen->grid()->rows(), 20001);
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

QTEST_MAIN(ResultsTest)
#include "test_results.moc"
