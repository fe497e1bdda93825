/*
 * Checks how the results screen sends its list out: export to CSV or a workbook, printing to PDF,
 * the client card, and the Export and Print menus. init seeds four clients whose names include a
 * leading "=" formula, an accented letter, and a semicolon with quotes, each with an email, phone
 * and follow-up date; loadScreen opens a results screen listing all of them. Tests build an
 * ExportTable from the grid with tableFromView or from smallTable, write it with
 * exportWithProgress or core::exportTable, and read the file back with readBytes. One test runs
 * the file back through the import planner to show exported rows match stored clients; others
 * check PDF page counts, refusal during loading, and menus through the accessibility interface and
 * keyboard.
 */
#include "core/ImportFile.h"
#include "core/ImportMapping.h"
#include "core/ImportPlan.h"
#include "core/ImportSources.h"
#include "core/ImportWorkbook.h"
#include "data/clients/SearchFilter.h"
#include "search/ResultsGrid.h"
#include "search/ResultsLoad.h"
#include "search/ResultsOutput.h"
#include "search/TablePrinter.h"
#include "search/frmResults.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace search;

// Registering ExportFormat as a metatype lets it serve as a QTest data column.
Q_DECLARE_METATYPE(core::ExportFormat)

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file never equals expected
// contents.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ExportTable needing no database, its cells computed from row and column: row 7 gives "Client
// 7" and "05/03/2007".
core::ExportTable smallTable(qint64 rows)
{
    return {{QStringLiteral("Client Name"), QStringLiteral("Follow up on")}, rows, [](qint64 row, int column) {
                return column == 0 ? QStringLiteral("Client %1").arg(row) : QStringLiteral("05/03/2007");
            }};
}

} // namespace

class ResultsOutputTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void exportWritesTheGridAsShown();
    void exportThenImportFindsEveryRowADuplicate_data();
    void exportThenImportFindsEveryRowADuplicate();
    void csvQuotesWhatNeedsIt_data();
    void csvQuotesWhatNeedsIt();
    void cancelledOrFailedExportLeavesTheOldFile_data();
    void cancelledOrFailedExportLeavesTheOldFile();
    void printsTheListAndACardOnNumberedPages();
    void aListStillLoadingIsNeitherExportedNorPrinted();
    void clientCardIsTheShownClientWithItsLog();
    void menusHoldTheirNamedActionsAndOpenFromTheKeyboard();

private:
    std::unique_ptr<frmResults> loadScreen();
    // Output files go into the test database's folder.
    QString path(const QString& name) const { return m_db->folder() + u'/' + name; }
    std::unique_ptr<TestDatabase> m_db;
};

void ResultsOutputTest::init()
{
    // The previous database is dropped before the new one is made.
    m_db.reset();
    m_db = std::make_unique<TestDatabase>();
    prepareWidgetTests();
    frmResults::state() = {};
    // Each name tests one writing rule: a formula, a non-ASCII letter, and a separator with
    // quotes.
    const QStringList names{"Ann Smith", "=HYPERLINK(\"http://x\")", "Élodie Durand", "Bob; \"the builder\""};
    for (int i = 0; i < names.size(); ++i) {
        // Company, email, phone and follow-up day all carry the name's index i, so the round-trip
        // test can match each client by name; follow-up dates run from 1 to 4 January 2027.
        const qint64 id = m_db->addClient(names[i], QStringLiteral("Company %1").arg(i));
        m_db->execute(
            QStringLiteral("update ClientDetails set Email = ?, Phone = ?, FollowUpOn = ? where ClientID = ?"),
            {QStringLiteral("client%1@test.example").arg(i), QStringLiteral("+91 80 555 000%1").arg(i),
             QStringLiteral("2027-01-0%1").arg(i + 1), id});
    }
}

std::unique_ptr<frmResults> ResultsOutputTest::loadScreen()
{
    auto screen = std::make_unique<frmResults>();
    // An empty search lists all clients.
    screen->search({});
    screen->show();
    return screen;
}

void ResultsOutputTest::exportWritesTheGridAsShown()
{
    auto screen = loadScreen();
    ui::Grid* grid = screen->grid();
    // Per the check below, this sorts descending by name. Then a row is hidden, Email is hidden
    // and Company is moved first, so the export must follow the view's order, visibility and
    // column layout.
    grid->sortByColumn(ResultColumn::ClientName, true);
    grid->setRowHidden(1, true); // as a narrowed search leaves it
    grid->setColumnHidden(ResultColumn::Email, true);
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(ResultColumn::Company), 0);

    // Three of the four clients remain, since one row is hidden.
    const core::ExportTable table = tableFromView(grid);
    QCOMPARE(table.rows, 3);
    QCOMPARE(table.captions.first(), QStringLiteral("Company"));
    QVERIFY(!table.captions.contains(QStringLiteral(" Email id")));
    QVERIFY(table.captions.contains(QStringLiteral("Client Name")));
    const int name = static_cast<int>(table.captions.indexOf(QStringLiteral("Client Name")));
    // Descending by name, the second row ("Bob; ...") hidden.
    QCOMPARE(table.cell(0, name), QStringLiteral("Élodie Durand"));
    QCOMPARE(table.cell(1, name), QStringLiteral("Ann Smith"));
    QCOMPARE(table.cell(2, name), QStringLiteral("=HYPERLINK(\"http://x\")"));

    QVERIFY(exportWithProgress(nullptr, table, path(QStringLiteral("shown.csv")), core::ExportFormat::CsvSemicolon));
    const QByteArray csv = readBytes(path(QStringLiteral("shown.csv")));
    // The file starts with the UTF-8 byte order mark, then the moved Company caption and the
    // semicolon separator.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"
                           "Company;"));
    // Four line ends: one caption line plus three client rows.
    QCOMPARE(csv.count("\r\n"), 4);
    // A formula is written so that a spreadsheet shows it instead of running it.
    QVERIFY(csv.contains(";\"'=HYPERLINK(\"\"http://x\"\")\";"));
    QVERIFY(!csv.contains("Bob"));
    QVERIFY(csv.contains(QStringLiteral("Élodie").toUtf8()));
    // The message counts the exported rows and names the file.
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("3 clients were exported to %1.").arg(path("shown.csv")));
}

void ResultsOutputTest::exportThenImportFindsEveryRowADuplicate_data()
{
    QTest::addColumn<core::ExportFormat>("format");
    QTest::newRow("semicolons") << core::ExportFormat::CsvSemicolon;
    QTest::newRow("commas") << core::ExportFormat::CsvComma;
    QTest::newRow("workbook") << core::ExportFormat::Xlsx;
}

void ResultsOutputTest::exportThenImportFindsEveryRowADuplicate()
{
    QFETCH(core::ExportFormat, format);
    auto screen = loadScreen();
    const QString file =
        path(format == core::ExportFormat::Xlsx ? QStringLiteral("round.xlsx") : QStringLiteral("round.csv"));
    QVERIFY(exportWithProgress(nullptr, tableFromView(screen->grid()), file, format));

    const QByteArray bytes = readBytes(file);
    core::ParsedTable parsed;
    // The file type is detected from its bytes rather than from the chosen format, so detection is
    // tested as well.
    if (core::looksLikeWorkbook(bytes)) {
        parsed = core::readWorkbookSheet(bytes, 0);
    } else {
        const QString text = core::decodeText(bytes, core::detectEncoding(bytes));
        parsed = core::parseTable(text, core::detectSeparator(text));
    }
    QCOMPARE(parsed.failure, QString());
    // With a guessed mapping and the stored clients as lookup, every row must come back as a
    // duplicate of a stored client, matched by email and not within the file.
    const core::ImportPlan plan = core::planImport(parsed.table, core::guessMapping(parsed.table.header, {}),
                                                   core::loadImportLookups(), core::loadStoredClients(), {});
    QCOMPARE(plan.refused.size(), 0u);
    QCOMPARE(plan.clients.size(), 4u);
    QCOMPARE(plan.duplicates, 4);
    for (const core::PlannedClient& client : plan.clients) {
        QVERIFY(!client.duplicate->withinFile);
        QCOMPARE(client.duplicate->rule, core::DuplicateRule::Email);
    }
    // The formula's text comes back as it was stored.
    QCOMPARE(plan.clients[1].entries.clientName, QStringLiteral("=HYPERLINK(\"http://x\")"));
    // Every client comes back as it was stored, the follow-up date a date again.
    const QStringList names{"Ann Smith", "=HYPERLINK(\"http://x\")", "Élodie Durand", "Bob; \"the builder\""};
    for (const core::PlannedClient& client : plan.clients) {
        // Rows are matched by name because the file keeps the grid's order, not the order init
        // added them.
        const auto i = names.indexOf(client.entries.clientName);
        QVERIFY2(i >= 0, qPrintable(client.entries.clientName));
        QCOMPARE(client.entries.company, QStringLiteral("Company %1").arg(i));
        QCOMPARE(client.entries.email, QStringLiteral("client%1@test.example").arg(i));
        QCOMPARE(client.entries.phone, QStringLiteral("+91 80 555 000%1").arg(i));
        // The exported follow-up text must parse back to the same QDate.
        QCOMPARE(client.entries.followUpDate, QDate(2027, 1, static_cast<int>(i) + 1));
    }
}

void ResultsOutputTest::csvQuotesWhatNeedsIt_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QByteArray>("record");
    // The empty last cell leaves a trailing separator, with no quotes anywhere.
    QTest::newRow("plain") << QStringList{"a", "b c", ""} << QByteArray("a;b c;\r\n");
    QTest::newRow("separator and quotes")
        << QStringList{"a;b", "say \"hi\""} << QByteArray("\"a;b\";\"say \"\"hi\"\"\"\r\n");
    QTest::newRow("line breaks") << QStringList{"one\r\ntwo", "x"} << QByteArray("\"one\r\ntwo\";x\r\n");
    // Leading or trailing blanks force quotes so a reader does not trim them.
    QTest::newRow("outer blanks kept") << QStringList{" Designation", "x "}
                                       << QByteArray("\" Designation\";\"x \"\r\n");
}

void ResultsOutputTest::csvQuotesWhatNeedsIt()
{
    QFETCH(QStringList, cells);
    QFETCH(QByteArray, record);
    QCOMPARE(core::csvRecord(cells, ';'), record);
    // What is written reads back as the same cells.
    const core::ParsedTable parsed = core::parseTable(QString::fromUtf8(record + record), QChar(u';'));
    QCOMPARE(parsed.table.header, cells);
}

void ResultsOutputTest::cancelledOrFailedExportLeavesTheOldFile_data()
{
    QTest::addColumn<core::ExportFormat>("format");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("failure");
    // An empty failure text is contained in any string, so cancelled rows check only the cancelled
    // flag.
    QTest::newRow("csv cancelled") << core::ExportFormat::CsvComma << qint64(20000) << true << "";
    QTest::newRow("xlsx cancelled") << core::ExportFormat::Xlsx << qint64(20000) << true << "";
    // One row more than kMostXlsxRows, which the workbook writer must refuse with the message
    // naming the limit.
    QTest::newRow("xlsx over a sheet's rows")
        << core::ExportFormat::Xlsx << core::kMostXlsxRows + 1 << false << "at most 1048575 rows";
}

void ResultsOutputTest::cancelledOrFailedExportLeavesTheOldFile()
{
    QFETCH(core::ExportFormat, format);
    QFETCH(qint64, rows);
    QFETCH(bool, cancel);
    QFETCH(QString, failure);
    const QString file = path(QStringLiteral("old.out"));
    // A file already in place, to show a failed or cancelled export leaves it untouched.
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    const core::ExportOutcome outcome =
        core::exportTable(smallTable(rows), file, format, [cancel](qint64) { return !cancel; });
    QVERIFY(!outcome.written);
    QCOMPARE(outcome.cancelled, cancel);
    QVERIFY2(outcome.failure.contains(failure), qPrintable(outcome.failure));
    QCOMPARE(readBytes(file), QByteArray("old contents"));
    // No file with "export" in its name, hidden ones included, is left in the folder.
    QCOMPARE(QDir(m_db->folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("export")), {});

    // Left to finish, the same export replaces the file.
    const core::ExportOutcome done =
        core::exportTable(smallTable(std::min<qint64>(rows, 100)), file, format, [](qint64) { return true; });
    QVERIFY(done.written);
    // A finished workbook starts with the zip signature and a CSV file with the byte order mark.
    QVERIFY(readBytes(file).startsWith(format == core::ExportFormat::Xlsx ? QByteArray("PK\x03\x04")
                                                                          : QByteArray("\xEF\xBB\xBF")));
}

void ResultsOutputTest::printsTheListAndACardOnNumberedPages()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path(QStringLiteral("list.pdf")));
    // A fixed heading time keeps the printout the same on every run.
    const PrintHeading heading{QStringLiteral("Search results"), QDateTime(QDate(2027, 1, 4), QTime(9, 30))};
    // printTable returns the number of pages; 500 rows must need more than three.
    const int listPages = printTable(&printer, smallTable(500), heading);
    QVERIFY2(listPages > 3, qPrintable(QString::number(listPages)));
    QVERIFY(readBytes(path(QStringLiteral("list.pdf"))).startsWith("%PDF"));

    QPrinter cardPrinter(QPrinter::HighResolution);
    cardPrinter.setOutputFormat(QPrinter::PdfFormat);
    cardPrinter.setOutputFileName(path(QStringLiteral("card.pdf")));
    QString log;
    // 300 log entries make the card's log run over several pages.
    for (int i = 0; i < 300; ++i)
        log += QStringLiteral("COMMENTS ADDED BY :sales1\r\nCalled about the offer, line %1\r\n\r\n").arg(i);
    const int cardPages = printCard(&cardPrinter, {{QStringLiteral("Client Name"), QStringLiteral("Ann Smith")}},
                                    QStringLiteral("Interactions"), log, heading);
    QVERIFY2(cardPages > 3, qPrintable(QString::number(cardPages)));
    const int shortCard = [&] {
        QPrinter again(QPrinter::HighResolution);
        again.setOutputFormat(QPrinter::PdfFormat);
        again.setOutputFileName(path(QStringLiteral("short.pdf")));
        return printCard(&again, {{QStringLiteral("Client Name"), QStringLiteral("Ann Smith")}},
                         QStringLiteral("Interactions"), QStringLiteral("One line"), heading);
    }();
    // A one-line log fits the card on a single page.
    QCOMPARE(shortCard, 1);
}

void ResultsOutputTest::aListStillLoadingIsNeitherExportedNorPrinted()
{
    // Skipped on PostgreSQL, where the list is not loaded in stages.
    if (TestDatabase::onPostgreSql())
        QSKIP("A server's list arrives in one go.");
    // Enough clients that the list is still arriving right after the screen opens.
    for (int doubling = 0; doubling < 13; ++doubling)
        m_db->execute(QStringLiteral("insert into ClientDetails (ClientName, Company, StatusID, City) "
                                     "select ClientName, Company, StatusID, City from ClientDetails"));
    // No waiting for whole loads and no first-rows wait let the screen return while rows are still
    // arriving. The scope guard restores both, waiting and 80 ms, even when a check fails.
    search::ResultsLoad::waitForWholeLoads(false);
    search::ResultsLoad::setFirstRowsWait(std::chrono::milliseconds(0));
    const auto wholeLoadsAgain = qScopeGuard([] {
        search::ResultsLoad::waitForWholeLoads(true);
        search::ResultsLoad::setFirstRowsWait(std::chrono::milliseconds(80));
    });
    auto screen = loadScreen();
    auto* output = screen->findChild<ResultsOutput*>();
    QVERIFY(output);
    QVERIFY(screen->isLoading());
    const QString refusal = QStringLiteral(
        "The clients are still being listed. Export or print the list once the count shows all of them.");
    output->exportList(core::ExportFormat::CsvSemicolon);
    QCOMPARE(ui::MessageBox::lastText(), refusal);
    ui::MessageBox::clearShown();
    output->printList(ResultsOutput::Destination::Pdf);
    QCOMPARE(ui::MessageBox::lastText(), refusal);
    // The test ends only once the load has finished, allowing up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 60000);
}

void ResultsOutputTest::clientCardIsTheShownClientWithItsLog()
{
    // count() is used here to read the single ClientID the query returns.
    const qint64 bob = m_db->count(QStringLiteral("select ClientID from ClientDetails where Company = 'Company 3'"));
    m_db->execute(QStringLiteral("update ClientDetails set Comments = ? where ClientID = ?"),
                  {QStringLiteral("COMMENTS ADDED BY :sales1\r\nCalled about the offer"), bob});
    auto screen = loadScreen();
    auto* output = screen->findChild<ResultsOutput*>();
    QVERIFY(output);
    // Right after the search the grid has a current row, yet no client was picked.
    QVERIFY(screen->grid()->currentIndex().isValid());
    // A current row alone gives no card, and printing it shows the prompt below.
    QCOMPARE(output->shownClientCard(), std::nullopt);
    ui::MessageBox::clearShown();
    output->printClientCard(ResultsOutput::Destination::Pdf);
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("Pick a client in the list first."));

    const int bobRow = findClientRow(screen->grid(), QString::number(bob));
    // Showing the client's details is what makes it the card's client.
    screen->ShowClientDetails(bobRow, bobRow);
    // Sorted afterwards, the grid's current row is another client; the card stays with the shown one.
    screen->grid()->sortByColumn(ResultColumn::ClientName, true);
    const std::optional<ClientCard> card = output->shownClientCard();
    QVERIFY(card);
    QCOMPARE(card->name, QStringLiteral("Bob; \"the builder\""));
    QVERIFY(card->details.contains({QStringLiteral("Company"), QStringLiteral("Company 3")}));
    QCOMPARE(card->log, QStringLiteral("COMMENTS ADDED BY :sales1\r\nCalled about the offer"));
}

namespace {

// Lists the menu's item texts, with separators written as "-".
QStringList captions(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// What a screen reader is told of the menus: each menu and each item by its name.
void ResultsOutputTest::menusHoldTheirNamedActionsAndOpenFromTheKeyboard()
{
    const auto screen = loadScreen();
    // Each menu is reached through its button's object name.
    auto* exportMenu = screen->findChild<QPushButton*>(QStringLiteral("cmdExport"))->menu();
    QVERIFY(exportMenu);
    QCOMPARE(exportMenu->parentWidget()->objectName(), QStringLiteral("cmdExport"));
    QCOMPARE(exportMenu->accessibleName(), QStringLiteral("Export"));
    QCOMPARE(captions(exportMenu),
             (QStringList{QStringLiteral("CSV, &semicolon separated…"), QStringLiteral("CSV, &comma separated…"),
                          QStringLiteral("&Excel workbook…"), QStringLiteral("-"),
                          QStringLiteral("Follow-ups to Ca&lendar…")}));
    auto* printMenu = screen->findChild<QPushButton*>(QStringLiteral("cmdPrint"))->menu();
    QVERIFY(printMenu);
    QCOMPARE(printMenu->accessibleName(), QStringLiteral("Print"));
    QCOMPARE(captions(printMenu),
             (QStringList{QStringLiteral("&Print: Results List…"), QStringLiteral("Print Pre&view: Results List…"),
                          QStringLiteral("Save as P&DF: Results List…"), QStringLiteral("-"),
                          QStringLiteral("Print: Client &Card…"), QStringLiteral("Print Preview: C&lient Card…"),
                          QStringLiteral("&Save as PDF: Client Card…")}));

    // A screen reader finds each menu under its button, and its items by name.
    for (QMenu* menu : {exportMenu, printMenu}) {
        // Each menu button must expose exactly one accessible child, the menu itself.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(menu->parentWidget());
        QCOMPARE(button->role(), QAccessible::ButtonMenu);
        QCOMPARE(button->childCount(), 1);
        QAccessibleInterface* announced = button->child(0);
        QCOMPARE(announced->object(), menu);
        QCOMPARE(button->indexOfChild(announced), 0);
        QStringList names;
        for (int i = 0; i < announced->childCount(); ++i) {
            if (announced->child(i)->role() != QAccessible::Separator)
                names << announced->child(i)->text(QAccessible::Name);
        }
        // Accessible names are the captions without separators and without mnemonic ampersands.
        QStringList expected = captions(menu);
        expected.removeAll(QStringLiteral("-"));
        expected.replaceInStrings(QStringLiteral("&"), QString());
        QCOMPARE(names, expected);
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(exportMenu->parentWidget())->text(QAccessible::Name),
             QStringLiteral("Export…"));

    // The grid's cell menu by the Menu key and by Shift+F10, at the current cell.
    ui::Grid* grid = screen->grid();
    // Key events reach the grid only with the window active and the grid focused.
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    grid->setFocus();
    grid->setCurrentRow(2);
    // The current cell must be visible, since the keyboard menu opens at its centre.
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex()).center()));
    for (const bool menuKey : {true, false}) {
        // A closed popup may leave no window active offscreen.
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        grid->setFocus();
        QStringList opened;
        // The zero timer runs once the popup is open, records its name and items, and closes it so
        // the test can go on.
        QTimer::singleShot(0, [&opened] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                opened << menu->accessibleName() << captions(menu);
                menu->close();
            }
        });
        if (menuKey) {
            const QPoint at = grid->visualRect(grid->currentIndex()).center();
            // A keyboard-reason context menu event stands for the Menu key.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, at, grid->viewport()->mapToGlobal(at));
            QApplication::sendEvent(grid, &event);
        } else {
            // Shift+F10 must reach the same menu through the grid's key handling.
            QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
        }
        QVERIFY2(
            opened == (QStringList{QStringLiteral("Cell"), QStringLiteral("&Copy")}),
            qPrintable(QStringLiteral("by the %1: %2")
                           .arg(menuKey ? QLatin1String("Menu key") : QLatin1String("Shift+F10"), opened.join(u'|'))));
    }
}

QTEST_MAIN(ResultsOutputTest)
#include "test_results_output.moc"
