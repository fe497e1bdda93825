#include "core/ImportFile.h"
#include "core/ImportMapping.h"
#include "core/ImportPlan.h"
#include "core/ImportSources.h"
#include "data/clients/SearchFilter.h"
#include "search/ResultsGrid.h"
#include "search/ResultsLoad.h"
#include "search/ResultsOutput.h"
#include "search/TablePrinter.h"
#include "search/frmResults.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QScopeGuard>
#include <QTest>

using namespace search;

Q_DECLARE_METATYPE(core::ExportFormat)

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

private:
    std::unique_ptr<frmResults> loadScreen();
    QString path(const QString& name) const { return m_db->folder() + u'/' + name; }
    std::unique_ptr<TestDatabase> m_db;
};

void ResultsOutputTest::init()
{
    m_db.reset();
    m_db = std::make_unique<TestDatabase>();
    prepareWidgetTests();
    frmResults::state() = {};
    const QStringList names{"Ann Smith", "=HYPERLINK(\"http://x\")", "Élodie Durand", "Bob; \"the builder\""};
    for (int i = 0; i < names.size(); ++i) {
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
    screen->search({});
    screen->show();
    return screen;
}

void ResultsOutputTest::exportWritesTheGridAsShown()
{
    auto screen = loadScreen();
    ui::Grid* grid = screen->grid();
    grid->sortByColumn(ResultColumn::ClientName, true);
    grid->setRowHidden(1, true); // as a narrowed search leaves it
    grid->setColumnHidden(ResultColumn::Email, true);
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(ResultColumn::Company), 0);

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
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"
                           "Company;"));
    QCOMPARE(csv.count("\r\n"), 4);
    // A formula is written so that a spreadsheet shows it instead of running it.
    QVERIFY(csv.contains(";\"'=HYPERLINK(\"\"http://x\"\")\";"));
    QVERIFY(!csv.contains("Bob"));
    QVERIFY(csv.contains(QStringLiteral("Élodie").toUtf8()));
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("3 clients were exported to %1.").arg(path("shown.csv")));
}

void ResultsOutputTest::exportThenImportFindsEveryRowADuplicate_data()
{
    QTest::addColumn<core::ExportFormat>("format");
    QTest::newRow("semicolons") << core::ExportFormat::CsvSemicolon;
    QTest::newRow("commas") << core::ExportFormat::CsvComma;
}

void ResultsOutputTest::exportThenImportFindsEveryRowADuplicate()
{
    QFETCH(core::ExportFormat, format);
    auto screen = loadScreen();
    const QString file = path(QStringLiteral("round.csv"));
    QVERIFY(exportWithProgress(nullptr, tableFromView(screen->grid()), file, format));

    const QByteArray bytes = readBytes(file);
    const QString text = core::decodeText(bytes, core::detectEncoding(bytes));
    const core::ParsedTable parsed = core::parseTable(text, core::detectSeparator(text));
    QCOMPARE(parsed.failure, QString());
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
    QCOMPARE(plan.clients[0].entries.followUpDate, QDate(2027, 1, 1));
}

void ResultsOutputTest::csvQuotesWhatNeedsIt_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("plain") << QStringList{"a", "b c", ""} << QByteArray("a;b c;\r\n");
    QTest::newRow("separator and quotes")
        << QStringList{"a;b", "say \"hi\""} << QByteArray("\"a;b\";\"say \"\"hi\"\"\"\r\n");
    QTest::newRow("line breaks") << QStringList{"one\r\ntwo", "x"} << QByteArray("\"one\r\ntwo\";x\r\n");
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
    QTest::newRow("csv cancelled") << core::ExportFormat::CsvComma << qint64(20000) << true << "";
    QTest::newRow("xlsx cancelled") << core::ExportFormat::Xlsx << qint64(20000) << true << "";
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
    QCOMPARE(QDir(m_db->folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("export")), {});

    // Left to finish, the same export replaces the file.
    const core::ExportOutcome done =
        core::exportTable(smallTable(std::min<qint64>(rows, 100)), file, format, [](qint64) { return true; });
    QVERIFY(done.written);
    QVERIFY(readBytes(file).startsWith(format == core::ExportFormat::Xlsx ? QByteArray("PK\x03\x04")
                                                                          : QByteArray("\xEF\xBB\xBF")));
}

void ResultsOutputTest::printsTheListAndACardOnNumberedPages()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path(QStringLiteral("list.pdf")));
    const PrintHeading heading{QStringLiteral("Search results"), QDateTime(QDate(2027, 1, 4), QTime(9, 30))};
    const int listPages = printTable(&printer, smallTable(500), heading);
    QVERIFY2(listPages > 3, qPrintable(QString::number(listPages)));
    QVERIFY(readBytes(path(QStringLiteral("list.pdf"))).startsWith("%PDF"));

    QPrinter cardPrinter(QPrinter::HighResolution);
    cardPrinter.setOutputFormat(QPrinter::PdfFormat);
    cardPrinter.setOutputFileName(path(QStringLiteral("card.pdf")));
    QString log;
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
    QCOMPARE(shortCard, 1);
}

void ResultsOutputTest::aListStillLoadingIsNeitherExportedNorPrinted()
{
    if (TestDatabase::onPostgreSql())
        QSKIP("A server's list arrives in one go.");
    // Enough clients that the list is still arriving right after the screen opens.
    for (int doubling = 0; doubling < 13; ++doubling)
        m_db->execute(QStringLiteral("insert into ClientDetails (ClientName, Company, StatusID, City) "
                                     "select ClientName, Company, StatusID, City from ClientDetails"));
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
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 60000);
}

QTEST_MAIN(ResultsOutputTest)
#include "test_results_output.moc"
