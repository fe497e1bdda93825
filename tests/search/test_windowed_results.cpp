/*
 * Fills a server database with 1200 clients, shrinks the grid's windows to 100 rows with three
 * held, and lowers the windowed threshold so that these searches read windows; cleanup puts back
 * 500 rows, 16 windows and a threshold of 200000. The tests compare grid cells with client ids
 * read straight from the database by idsInOrder in a given SQL order, including after rows are
 * changed in the database behind the grid. Two CSV exports, one windowed and one whole, are
 * compared byte for byte. Only smallResultsAreHeldWholeAndSortedOnTheDesk runs on engines other
 * than PostgreSQL.
 */
#include "data/clients/SearchFilter.h"
#include "search/ResultsOutput.h"
#include "search/ResultsWindows.h"
#include "search/frmResults.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/GridModel.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QLabel>
#include <QTest>

using namespace search;

// A large result on a server is shown a window at a time: the rows come in the order
// shown whichever window is read first, edits and deletions made while a window is not
// held show when it is read again, and an export still writes every row.
class WindowedResultsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsAtWindowEdgesComeInTheShownOrder_data();
    void rowsAtWindowEdgesComeInTheShownOrder();
    void rowsChangedWhileTheirWindowIsNotHeldShowTheirStateWhenReadAgain();
    void exportOfAWindowedResultEqualsTheWholeResult();
    void smallResultsAreHeldWholeAndSortedOnTheDesk();

private:
    std::unique_ptr<frmResults> openScreen();
    QList<qint64> idsInOrder(const QString& orderBy);
    QString path(const QString& name) const { return m_db->folder() + u'/' + name; }
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

// Twelve windows of kWindowRows, four times as many as are held, so walking the rows drops
// windows.
constexpr int kClients = 1200;
// Small windows, few held: a test reaches windows not held within a few hundred rows.
constexpr int kWindowRows = 100;
constexpr int kWindowsHeld = 3;

// Grid row 0 is the header, so result row r sits in grid row r + 1.
QString idAt(const frmResults& screen, int row)
{
    return screen.grid()->textMatrix(row + 1, ResultColumn::ClientId);
}

// Empty when the file cannot be opened, so the comparison then fails.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void WindowedResultsTest::init()
{
    // The previous database object is destroyed before the new one is made.
    m_db.reset();
    m_db = std::make_unique<TestDatabase>();
    prepareWidgetTests();
    frmResults::state() = {};
    ui::GridModel::setWindowShape(kWindowRows, kWindowsHeld);
    // A threshold of 1 makes these searches windowed; the export test shows that 200000 takes a
    // 1200-row result out of windowed mode.
    setWindowedResultsFrom(1);
    // On other engines no rows are inserted. For example, g = 14 gets a null company because 14 %
    // 7 = 0, and g = 15 gets 'Company 2', status 1 and no follow-up date.
    if (!TestDatabase::onPostgreSql())
        return;
    // Companies repeat (ties broken by the identifier) and are missing now and then, as
    // are follow-up dates (the nulls of an order).
    m_db->execute(
        QStringLiteral("insert into ClientDetails (ClientName, Company, StatusID, City, Comments, FollowUpOn) "
                       "select 'Client ' || g, case when g % 7 = 0 then null else 'Company ' || (g % 13) end, "
                       "1 + g % 3, 20, '', case when g % 5 = 0 then null else date '2027-01-01' + g % 40 end "
                       "from generate_series(1, %1) as g")
            .arg(kClients));
}

// Restores the defaults for tests that run later in the same process.
void WindowedResultsTest::cleanup()
{
    ui::GridModel::setWindowShape(500, 16);
    setWindowedResultsFrom(200000);
}

// The empty filter matches every client, which is why the count below is kClients.
std::unique_ptr<frmResults> WindowedResultsTest::openScreen()
{
    auto screen = std::make_unique<frmResults>();
    screen->search({});
    screen->show();
    return screen;
}

// Expected order read directly from the database, joined to Status so the status order can be
// named; orderBy is appended as given.
QList<qint64> WindowedResultsTest::idsInOrder(const QString& orderBy)
{
    QList<qint64> ids;
    data::RecordSet rs =
        m_db->query(QStringLiteral("select ClientDetails.ClientID from ClientDetails inner join Status on "
                                   "ClientDetails.StatusID = Status.StatusID order by ") +
                    orderBy);
    for (; !rs.eof(); rs.moveNext())
        ids << rs.field(QStringLiteral("ClientID")).toLongLong();
    return ids;
}

// Each row gives the column to click, the number of header clicks (-1 and 0 mean none) and the SQL
// order the grid must match: one click is ascending with nulls last, two are descending with nulls
// first, and ties go by ClientID in the same direction.
void WindowedResultsTest::rowsAtWindowEdgesComeInTheShownOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("orderBy");
    QTest::newRow("as found") << -1 << 0 << QStringLiteral("ClientDetails.ClientID");
    QTest::newRow("company") << int(ResultColumn::Company) << 1
                             << QStringLiteral("Company nulls last, ClientDetails.ClientID");
    QTest::newRow("company descending") << int(ResultColumn::Company) << 2
                                        << QStringLiteral("Company desc nulls first, ClientDetails.ClientID desc");
    QTest::newRow("follow-up date") << int(ResultColumn::FollowUpOn) << 1
                                    << QStringLiteral("FollowUpOn nulls last, ClientDetails.ClientID");
    QTest::newRow("status") << int(ResultColumn::Status) << 2
                            << QStringLiteral("Status.Status desc, ClientDetails.ClientID desc");
}

void WindowedResultsTest::rowsAtWindowEdgesComeInTheShownOrder()
{
    if (!TestDatabase::onPostgreSql())
        QSKIP("results are read a window at a time on a server only");
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QString, orderBy);
    const QList<qint64> expected = idsInOrder(orderBy);
    QCOMPARE(expected.size(), kClients);

    auto screen = openScreen();
    QVERIFY(screen->windows()->isActive());
    // QTRY because the count arrives after the screen has opened.
    QTRY_VERIFY(screen->windows()->counted());
    QCOMPARE(screen->lblSearchresults()->text(), QStringLiteral("%1 Results Found").arg(kClients));
    // Emitting cellClicked on row 0 stands in for a header click.
    for (int click = 0; click < clicks; ++click)
        emit screen->grid()->cellClicked(0, column);

    // Jumps first (windows read from a position), then every row in turn (each window
    // read after the last client of the one before).
    for (const int row : {kClients - 1, 2 * kWindowRows, 2 * kWindowRows - 1, kWindowRows, kWindowRows - 1, 0})
        QCOMPARE(idAt(*screen, row), QString::number(expected[row]));
    screen->grid()->gridModel()->rereadWindows();
    for (int row = 0; row < kClients; ++row) {
        // Fails at the first wrong row and names it, instead of reporting 1200 comparisons.
        if (idAt(*screen, row) != QString::number(expected[row]))
            QFAIL(qPrintable(
                QStringLiteral("row %1 holds client %2, not %3").arg(row).arg(idAt(*screen, row)).arg(expected[row])));
    }
    // The last grid row, 1200, carries serial 1200.
    QCOMPARE(screen->grid()->textMatrix(kClients, ResultColumn::Serial), QString::number(kClients));
}

void WindowedResultsTest::rowsChangedWhileTheirWindowIsNotHeldShowTheirStateWhenReadAgain()
{
    if (!TestDatabase::onPostgreSql())
        QSKIP("results are read a window at a time on a server only");
    auto screen = openScreen();
    QTRY_VERIFY(screen->windows()->counted());
    ui::GridModel* model = screen->grid()->gridModel();
    const QList<qint64> ids = idsInOrder(QStringLiteral("ClientDetails.ClientID"));

    // An edit of a row held shows at once.
    model->setTexts(4, {{ResultColumn::ClientName, QStringLiteral("Typed in")}});
    // Model row 4 is grid row 5 because of the header.
    QCOMPARE(screen->grid()->textMatrix(5, ResultColumn::ClientName), QStringLiteral("Typed in"));

    // Rows further on push the first windows out.
    QCOMPARE(idAt(*screen, kWindowRows + 50), QString::number(ids[kWindowRows + 50]));
    // Reading rows 300, 400 and 500 touches three more windows, as many as are held, which pushes
    // out windows 0 and 1, holding rows 4 and 150.
    for (int window = 3; window < 3 + kWindowsHeld; ++window)
        idAt(*screen, window * kWindowRows);
    QVERIFY(!model->isRowHeld(4));
    QVERIFY(!model->isRowHeld(kWindowRows + 50));

    // Both changes are made in the database only; rereading shows the new name, and row 150 closes
    // up over the deleted id to show what was row 151.
    m_db->execute(QStringLiteral("update ClientDetails set ClientName = 'Renamed elsewhere' where ClientID = ?"),
                  {ids[4]});
    m_db->execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {ids[kWindowRows + 50]});
    QCOMPARE(screen->grid()->textMatrix(5, ResultColumn::ClientName), QStringLiteral("Renamed elsewhere"));
    QCOMPARE(idAt(*screen, kWindowRows + 50), QString::number(ids[kWindowRows + 51]));

    // A row deleted from the screen leaves the grid; the ones after it move up.
    const int shownRows = screen->grid()->rows() - 1;
    m_db->execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {ids[10]});
    // Deleted in the database and removed from the model together: row 9 is unchanged and row 10
    // now holds the old row 11.
    model->removeRowInArrivalOrder(10);
    QCOMPARE(screen->grid()->rows() - 1, shownRows - 1);
    QCOMPARE(idAt(*screen, 10), QString::number(ids[11]));
    QCOMPARE(idAt(*screen, 9), QString::number(ids[9]));
    // The last window is read back from the result's end.
    QCOMPARE(idAt(*screen, shownRows - 2), QString::number(ids.last()));
}

void WindowedResultsTest::exportOfAWindowedResultEqualsTheWholeResult()
{
    if (!TestDatabase::onPostgreSql())
        QSKIP("results are read a window at a time on a server only");
    auto windowed = openScreen();
    QVERIFY(windowed->windows()->isActive());
    // The export counts the clients itself when the count has not come yet.
    const core::ExportTable fromServer = resultsTable(windowed.get());
    QCOMPARE(fromServer.rows, kClients);
    QVERIFY(exportWithProgress(nullptr, fromServer, path(QStringLiteral("windowed.csv")),
                               core::ExportFormat::CsvSemicolon));

    // With the threshold raised again, the second screen holds the whole result.
    setWindowedResultsFrom(200000);
    auto whole = openScreen();
    QVERIFY(!whole->windows()->isActive());
    QVERIFY(exportWithProgress(nullptr, resultsTable(whole.get()), path(QStringLiteral("whole.csv")),
                               core::ExportFormat::CsvSemicolon));
    const QByteArray expected = readBytes(path(QStringLiteral("whole.csv")));
    // One line more than there are clients, each ending in CRLF.
    QCOMPARE(expected.count("\r\n"), kClients + 1);
    QCOMPARE(readBytes(path(QStringLiteral("windowed.csv"))), expected);
}

void WindowedResultsTest::smallResultsAreHeldWholeAndSortedOnTheDesk()
{
    // A high threshold keeps three rows whole; this test needs no server.
    setWindowedResultsFrom(200000);
    for (const QString& name : {QStringLiteral("Cyd"), QStringLiteral("Abe"), QStringLiteral("Bea")})
        m_db->addClient(name, QStringLiteral("Small Co"));
    data::SearchFilter filter;
    filter.criteria.push_back({data::SearchField::Company, data::SearchMatch::Equals, {QStringLiteral("Small Co")}});
    auto screen = std::make_unique<frmResults>();
    screen->search(filter);
    QVERIFY(!screen->windows()->isActive());
    QVERIFY(!screen->grid()->gridModel()->isWindowed());
    QCOMPARE(screen->lblSearchresults()->text(), QStringLiteral("3 Results Found"));
    // Sorting by name on the desk puts Abe first and Cyd last.
    emit screen->grid()->cellClicked(0, ResultColumn::ClientName);
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::ClientName), QStringLiteral("Abe"));
    QCOMPARE(screen->grid()->textMatrix(3, ResultColumn::ClientName), QStringLiteral("Cyd"));
    // The rows keep the numbers they came with.
    QCOMPARE(screen->grid()->textMatrix(1, ResultColumn::Serial), QStringLiteral("2"));
}

QTEST_MAIN(WindowedResultsTest)
#include "test_windowed_results.moc"
