/*
 * Drives the status page of frmOptions, with its grid and its add/edit dialog, against a test
 * database, and checks what the grid shows and what the Status table holds after each action.
 * Helpers find a row by status name, double-click a row's name cell, or press the add button, and
 * then reach the dialog through screen.statusDialog(). Each test builds its TestDatabase before
 * the screen, because the grid reads the tables when the screen loads and showing the screen again
 * does not re-read them. init clears the recorded message boxes, and cleanup closes screens opened
 * through ui::Screens.
 */
#include "admin/frmOptions.h"
#include "admin/frmstatusaddremove.h"
#include "app/ScreenCatalog.h"
#include "data/lists/Lookups.h"
#include "support/GridInput.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using admin::frmOptions;

// Aims at the status-name column of the given row, where row 0 is the header and statuses start at
// row 1.
void doubleClickRow(ui::Grid* grid, int row)
{
    doubleClickGridCell(grid, row, frmOptions::StatusNameCol);
}

int rowOfStatus(const ui::Grid* grid, const QString& name)
{
    // Starts at 1 to skip the header row and returns the first match, so a repeated name would
    // give its upper row.
    for (int row = 1; row < grid->rows(); ++row) {
        if (grid->textMatrix(row, frmOptions::StatusNameCol) == name)
            return row;
    }
    // 0 means not found, because row 0 is the header and never holds a status.
    return 0;
}

QString clientsOf(const ui::Grid* grid, const QString& name)
{
    const int row = rowOfStatus(grid, name);
    // A missing status yields a marker text instead of the header's count cell, so a failed
    // comparison shows a value that says so.
    return row > 0 ? grid->textMatrix(row, frmOptions::ClientsCol) : QStringLiteral("<no row>");
}

admin::frmstatusaddremove* openToAdd(frmOptions& screen)
{
    // Gives back whatever statusDialog() holds after the click, which may be null if the click
    // opened nothing.
    QTest::mouseClick(screen.cmdAddNew(), Qt::LeftButton);
    return screen.statusDialog();
}

// Shows the status page and opens its dialog on the first status, or empty for adding.
admin::frmstatusaddremove* openStatusDialog(frmOptions& screen, bool editing)
{
    // Clicks only reach grid cells once the window is exposed; on a timeout nullptr is returned
    // and the caller's QVERIFY fails.
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen))
        return nullptr;
    // The status tab must be current so that the grid is on screen for the double-click.
    screen.SSTab1()->setCurrentIndex(frmOptions::StatusTab);
    // Editing opens on row 1, which the other tests expect to be StatusID 1, "New Lead".
    if (editing)
        doubleClickRow(screen.flxgrdStatus(), 1);
    else
        openToAdd(screen);
    return screen.statusDialog();
}

} // namespace

class StatusManagementTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests; defineScreens comes before ui::Screens::show is asked for
    // ui::Screen::Options.
    void initTestCase()
    {
        prepareWidgetTests();
        app::defineScreens();
    }
    // MessageBox keeps a list of the boxes it has shown, and clearing it makes shown() and
    // lastText() refer only to the current test.
    void init() { ui::MessageBox::clearShown(); }
    // Screens opened through ui::Screens outlive the test function and are closed here, while
    // locally built screens die with their scope.
    void cleanup() { ui::Screens::closeAll(); }

    void emptyTableShowsOnlyHeader();
    void countsClientsPerStatus();
    void countsAreReadOnlyWhenScreenLoads();
    void doubleClickOpensDialogOnlyOnStatusRows();
    void addAppendsStatusWithNoClients_data();
    void addAppendsStatusWithNoClients();
    void emptyNameIsRefused_data();
    void emptyNameIsRefused();
    void takenNameIsRefusedAndKept_data();
    void takenNameIsRefusedAndKept();
    void renameKeepsClientCount();
    void closeBoxWritesNothing();
};

void StatusManagementTest::emptyTableShowsOnlyHeader()
{
    // With no seeded rows the Status table is empty, so the grid keeps only its header row.
    TestDatabase db({.seedRows = false});
    frmOptions screen;
    ui::Grid* grid = screen.flxgrdStatus();
    QCOMPARE(grid->rows(), 1);
    // Four columns, of which StatusIdCol is hidden, and only the header texts of the first three
    // are checked.
    QCOMPARE(grid->cols(), 4);
    QCOMPARE(grid->textMatrix(0, 0), QStringLiteral("Sl"));
    QCOMPARE(grid->textMatrix(0, 1), QStringLiteral("Status"));
    QCOMPARE(grid->textMatrix(0, 2), QStringLiteral("No. of Clients"));
    QVERIFY(grid->isColumnHidden(frmOptions::StatusIdCol));
}

void StatusManagementTest::countsClientsPerStatus()
{
    TestDatabase db;
    // Worked numbers: the first two clients use StatusID 1 and E uses 3, so status 1 counts 2 and
    // status 3 counts 1, while D and C are left out and the total is 3, not 5.
    db.addClient(QStringLiteral("A"), QStringLiteral("A Ltd"), 1);
    db.addClient(QStringLiteral("B"), QStringLiteral("B Ltd"), 1);
    db.addClient(QStringLiteral("C"), QStringLiteral("C Ltd"), 3);
    // A status row that is gone, and no status at all: these clients count nowhere.
    db.addClient(QStringLiteral("D"), QStringLiteral("D Ltd"), 999);
    // addClient always takes a status id, so a null status is set afterwards with plain SQL.
    db.execute(QStringLiteral("update ClientDetails set StatusID = null where ClientName = 'C'"));
    db.addClient(QStringLiteral("E"), QStringLiteral("E Ltd"), 3);

    frmOptions screen;
    ui::Grid* grid = screen.flxgrdStatus();
    const qint64 statuses = db.count(QStringLiteral("select count(*) from Status"));
    // One grid row per Status row plus the header, statuses without clients included.
    QCOMPARE(grid->rows(), statuses + 1);
    qint64 total = 0;
    for (int row = 1; row < grid->rows(); ++row) {
        // The serial column is the grid row number (1, 2, 3…) and does not depend on StatusID.
        QCOMPARE(grid->textMatrix(row, frmOptions::SerialCol), QString::number(row));
        // The hidden id ties each row back to its table row, so each name is checked against the
        // database rather than against a fixed list.
        const int id = grid->textMatrix(row, frmOptions::StatusIdCol).toInt();
        QCOMPARE(grid->textMatrix(row, frmOptions::StatusNameCol),
                 db.query(QStringLiteral("select Status from Status where StatusID = ?"), {id})
                     .text(QStringLiteral("Status")));
        // Expected counts follow from the clients added above: id 1 → 2, id 3 → 1, any other
        // status → 0.
        const qint64 expected = id == 1 ? 2 : id == 3 ? 1 : 0;
        QCOMPARE(grid->textMatrix(row, frmOptions::ClientsCol), QString::number(expected));
        total += grid->textMatrix(row, frmOptions::ClientsCol).toLongLong();
    }
    QCOMPARE(total, 3);
}

void StatusManagementTest::countsAreReadOnlyWhenScreenLoads()
{
    TestDatabase db;
    const QString newLead = QStringLiteral("New Lead");
    // The first show creates the Options screen, and later calls return the same object, as
    // checked below.
    auto* screen = qobject_cast<frmOptions*>(ui::Screens::show(ui::Screen::Options));
    QVERIFY(screen);
    // The seeded data is expected to hold "New Lead" with no clients yet.
    QCOMPARE(clientsOf(screen->flxgrdStatus(), newLead), QStringLiteral("0"));

    db.addClient(QStringLiteral("A"), QStringLiteral("A Ltd"), 1);
    // Showing the screen again gives the same instance without reloading, so the client added
    // after loading is not counted.
    QCOMPARE(ui::Screens::show(ui::Screen::Options), screen);
    QCOMPARE(clientsOf(screen->flxgrdStatus(), newLead), QStringLiteral("0"));

    // Only closing and showing it again builds a new screen, which reads the current count of 1.
    ui::Screens::close(ui::Screen::Options);
    auto* reloaded = qobject_cast<frmOptions*>(ui::Screens::show(ui::Screen::Options));
    QVERIFY(reloaded);
    QCOMPARE(clientsOf(reloaded->flxgrdStatus(), newLead), QStringLiteral("1"));
}

void StatusManagementTest::doubleClickOpensDialogOnlyOnStatusRows()
{
    TestDatabase db;
    frmOptions screen;
    screen.SSTab1()->setCurrentIndex(frmOptions::StatusTab);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    ui::Grid* grid = screen.flxgrdStatus();

    QWidget* header = grid->horizontalHeader()->viewport();
    // The header is clicked and then double-clicked at its centre; neither lands on a data row, so
    // no dialog may open.
    QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
    QTest::mouseDClick(header, Qt::LeftButton, {}, header->rect().center());
    QVERIFY(!screen.statusDialog());

    // Double-clicking data row 2 opens edit mode: the box holds that row's name and only the save
    // button is visible.
    doubleClickRow(grid, 2);
    admin::frmstatusaddremove* dialog = screen.statusDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add/Edit Status"));
    QCOMPARE(dialog->txtStatus()->text(), grid->textMatrix(2, frmOptions::StatusNameCol));
    QVERIFY(dialog->cmdEditStatus()->isVisible());
    // The & mnemonic marker is removed before comparing, and the caption keeps its trailing space.
    QCOMPARE(dialog->cmdEditStatus()->text().remove(u'&'), QStringLiteral("Save "));
    QVERIFY(!dialog->cmdAdd()->isVisible());
    dialog->close();

    // Adding starts empty whatever row is selected.
    dialog = openToAdd(screen);
    QVERIFY(dialog);
    QVERIFY(dialog->txtStatus()->text().isEmpty());
    QVERIFY(dialog->cmdAdd()->isVisible());
    QVERIFY(!dialog->cmdEditStatus()->isVisible());
}

void StatusManagementTest::addAppendsStatusWithNoClients_data()
{
    QTest::addColumn<QString>("name");
    // Each name must be stored exactly as typed, which shows that the name check is
    // case-sensitive, keeps surrounding spaces and accepts a name made only of spaces.
    QTest::newRow("new name") << QStringLiteral("Parked");
    QTest::newRow("existing name in another case") << QStringLiteral("new lead");
    QTest::newRow("spaces kept") << QStringLiteral("  On hold ");
    QTest::newRow("spaces only") << QStringLiteral("   ");
    QTest::newRow("quotes") << QStringLiteral("Won't \"buy\"");
}

void StatusManagementTest::addAppendsStatusWithNoClients()
{
    QFETCH(QString, name);
    TestDatabase db;
    const qint64 before = db.count(QStringLiteral("select count(*) from Status"));
    // Counted before adding so that a rise of exactly one can be checked whatever case rule the
    // database applies to "new lead".
    const qint64 sameName = db.count(QStringLiteral("select count(*) from Status where Status = ?"), {name});
    frmOptions screen;
    ui::Grid* grid = screen.flxgrdStatus();
    admin::frmstatusaddremove* dialog = openToAdd(screen);
    dialog->txtStatus()->setText(name);
    QTest::mouseClick(dialog->cmdAdd(), Qt::LeftButton);

    // No box may appear at all, neither a refusal nor a question.
    QVERIFY(ui::MessageBox::shown().isEmpty());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(db.count(QStringLiteral("select count(*) from Status")), before + 1);
    QCOMPARE(db.count(QStringLiteral("select count(*) from Status where Status = ?"), {name}), sameName + 1);
    // The new status is appended last: with 4 statuses before, the grid has rows 0–5, and last = 5
    // = before + 1.
    const int last = grid->rows() - 1;
    QCOMPARE(last, before + 1);
    QCOMPARE(grid->textMatrix(last, frmOptions::SerialCol), QString::number(last));
    QCOMPARE(grid->textMatrix(last, frmOptions::StatusNameCol), name);
    QCOMPARE(grid->textMatrix(last, frmOptions::ClientsCol), QStringLiteral("0"));
    // The largest StatusID is taken as the new row's id, so ids are expected to grow with each
    // insert.
    const qint64 newest = db.count(QStringLiteral("select max(StatusID) from Status"));
    QCOMPARE(grid->textMatrix(last, frmOptions::StatusIdCol), QString::number(newest));
    QCOMPARE(db.query(QStringLiteral("select Status from Status where StatusID = ?"), {newest})
                 .text(QStringLiteral("Status")),
             name);
    // With no earlier match, the name is now unique in the table.
    if (sameName == 0)
        QCOMPARE(db.count(QStringLiteral("select count(*) from Status where Status = ?"), {name}), 1);
}

void StatusManagementTest::emptyNameIsRefused_data()
{
    QTest::addColumn<bool>("editing");
    // Runs once with the add button on an empty dialog and once with the save button on row 1.
    QTest::newRow("adding") << false;
    QTest::newRow("renaming") << true;
}

void StatusManagementTest::emptyNameIsRefused()
{
    QFETCH(bool, editing);
    TestDatabase db;
    frmOptions screen;
    admin::frmstatusaddremove* dialog = openStatusDialog(screen, editing);
    QVERIFY(dialog);
    dialog->txtStatus()->clear();
    QTest::mouseClick(editing ? dialog->cmdEditStatus() : dialog->cmdAdd(), Qt::LeftButton);

    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("Please enter a valid status name"));
    // The refusal is an Ok-only box, and the dialog stays open with nothing written.
    QCOMPARE(ui::MessageBox::shown().constLast().buttons, ui::MessageBox::Buttons::Ok);
    QVERIFY(dialog->isVisible());
    // Neither an empty nor a null name reached the table, and in rename mode StatusID 1 keeps its
    // name.
    QCOMPARE(db.count(QStringLiteral("select count(*) from Status where Status = '' or Status is null")), 0);
    QCOMPARE(db.count(QStringLiteral("select count(*) from Status where StatusID = 1 and Status = 'New Lead'")), 1);
}

void StatusManagementTest::takenNameIsRefusedAndKept_data()
{
    QTest::addColumn<bool>("editing");
    QTest::newRow("adding") << false;
    QTest::newRow("renaming") << true;
}

// Two statuses of one name cannot be told apart in the lists; the database refuses the
// second, also when another user stored it a moment before.
void StatusManagementTest::takenNameIsRefusedAndKept()
{
    QFETCH(bool, editing);
    TestDatabase db;
    frmOptions screen;
    admin::frmstatusaddremove* dialog = openStatusDialog(screen, editing);
    QVERIFY(dialog);
    QCOMPARE(dialog->txtStatus()->maxLength(), 255);
    const qint64 before = db.count(QStringLiteral("select count(*) from Status"));
    // The name of StatusID 2 clashes with a status other than the one opened for renaming, which
    // is the status in row 1.
    const QString taken = db.query(QStringLiteral("select Status from Status where StatusID = 2")).text("Status");
    dialog->txtStatus()->setText(taken);
    QTest::mouseClick(editing ? dialog->cmdEditStatus() : dialog->cmdAdd(), Qt::LeftButton);

    QCOMPARE(ui::MessageBox::lastText(),
             QStringLiteral("This status name already exists. Please enter a new status name"));
    QVERIFY(dialog->isVisible());
    // The typed name stays in the box so it can be changed.
    QCOMPARE(dialog->txtStatus()->text(), taken);
    QCOMPARE(db.count(QStringLiteral("select count(*) from Status")), before);
    // Exactly one row with that name still exists, whichever mode was tried.
    QCOMPARE(db.count(QStringLiteral("select count(*) from Status where Status = ?"), {taken}), 1);
    QCOMPARE(db.query(QStringLiteral("select Status from Status where StatusID = 1")).text("Status"),
             QStringLiteral("New Lead"));
}

void StatusManagementTest::renameKeepsClientCount()
{
    TestDatabase db;
    db.addClient(QStringLiteral("A"), QStringLiteral("A Ltd"), 1);
    db.addClient(QStringLiteral("B"), QStringLiteral("B Ltd"), 1);
    frmOptions screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    screen.SSTab1()->setCurrentIndex(frmOptions::StatusTab);
    ui::Grid* grid = screen.flxgrdStatus();
    // The row is found by name instead of being assumed to be row 1.
    const int row = rowOfStatus(grid, QStringLiteral("New Lead"));
    QVERIFY(row > 0);
    QCOMPARE(grid->textMatrix(row, frmOptions::ClientsCol), QStringLiteral("2"));
    const int rowsBefore = grid->rows();

    doubleClickRow(grid, row);
    admin::frmstatusaddremove* dialog = screen.statusDialog();
    QVERIFY(dialog);
    // The trailing space is kept on rename, as it is on add.
    dialog->txtStatus()->setText(QStringLiteral("Fresh lead "));
    QTest::mouseClick(dialog->cmdEditStatus(), Qt::LeftButton);

    QVERIFY(!dialog->isVisible());
    // Renaming changes the row in place: the row count stays the same and the client count stays
    // 2, because the clients still point at StatusID 1.
    QCOMPARE(grid->rows(), rowsBefore);
    QCOMPARE(grid->textMatrix(row, frmOptions::StatusNameCol), QStringLiteral("Fresh lead "));
    QCOMPARE(grid->textMatrix(row, frmOptions::ClientsCol), QStringLiteral("2"));
    QCOMPARE(db.query(QStringLiteral("select Status from Status where StatusID = 1")).text(QStringLiteral("Status")),
             QStringLiteral("Fresh lead "));
    QCOMPARE(db.count(QStringLiteral("select count(*) from ClientDetails where StatusID = 1")), 2);
}

void StatusManagementTest::closeBoxWritesNothing()
{
    TestDatabase db;
    frmOptions screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    screen.SSTab1()->setCurrentIndex(frmOptions::StatusTab);
    const qint64 before = db.count(QStringLiteral("select count(*) from Status"));
    const int rowsBefore = screen.flxgrdStatus()->rows();

    // Text is typed but neither add nor save is pressed, so closing must throw it away.
    openToAdd(screen)->txtStatus()->setText(QStringLiteral("Never stored"));
    // QPointer clears itself if the dialog object is deleted.
    QPointer<admin::frmstatusaddremove> added = screen.statusDialog();
    // close() returns true when the window accepts being closed, so the close box is not refused.
    QVERIFY(added->close());

    // A second dialog, in edit mode on row 1; statusDialog() now returns this new one.
    doubleClickRow(screen.flxgrdStatus(), 1);
    screen.statusDialog()->txtStatus()->setText(QStringLiteral("Never renamed"));
    QVERIFY(screen.statusDialog()->close());

    // Neither close wrote to the table or grid, and no box asked anything.
    QCOMPARE(db.count(QStringLiteral("select count(*) from Status")), before);
    QCOMPARE(db.query(QStringLiteral("select Status from Status where StatusID = 1")).text(QStringLiteral("Status")),
             QStringLiteral("New Lead"));
    QCOMPARE(screen.flxgrdStatus()->rows(), rowsBefore);
    QCOMPARE(screen.flxgrdStatus()->textMatrix(1, frmOptions::StatusNameCol), QStringLiteral("New Lead"));
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

// QTEST_MAIN supplies main() to run every private slot, and the .moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(StatusManagementTest)
#include "test_status_management.moc"
