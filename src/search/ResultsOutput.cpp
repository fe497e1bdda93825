/*
 * Builds the results screen's Export and Print menu buttons and carries out their commands. Lists
 * pass through a core::ExportTable. tableFromView reads the grid's visible rows and columns, while
 * resultsTable takes the whole result from ResultsWindows when the grid shows windows. Exports
 * write that table through exportWithProgress on cancellable long work, and list prints paint it
 * with printTable. A card print takes the details panel's client, its grid row's captioned fields
 * and the comments log. List commands first check that loading has finished, and print() sends a
 * paint callback to a print dialog, a preview or a PDF file.
 */
#include "search/ResultsOutput.h"

#include "core/Clock.h"
#include "search/CalendarCommands.h"
#include "search/DetailsPanel.h"
#include "search/ResultsGrid.h"
#include "search/ResultsWindows.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/LogView.h"
#include "ui/LongWork.h"
#include "ui/MenuButtons.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>

namespace search {
namespace {

QString captionOf(const QTableView* view, int column)
{
    return view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Both CSV formats share .csv; only Xlsx gets .xlsx.
QString suffixFor(core::ExportFormat format)
{
    return format == core::ExportFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
}

// Each format's name, with the letter that picks it in the export menu.
QString formatName(core::ExportFormat format)
{
    switch (format) {
    case core::ExportFormat::CsvSemicolon:
        return QStringLiteral("CSV, &semicolon separated");
    case core::ExportFormat::CsvComma:
        return QStringLiteral("CSV, &comma separated");
    case core::ExportFormat::Xlsx:
        return QStringLiteral("&Excel workbook");
    }
    // Reached only for a value outside the three cases, which gives an empty name.
    return {};
}

QString filterFor(core::ExportFormat format)
{
    // Strips the accelerator mark for the file dialog; for example, CsvComma gives "CSV, comma
    // separated (*.csv)".
    return formatName(format).remove(u'&') + QStringLiteral(" (*") + suffixFor(format) + u')';
}

QString menuCaptionFor(core::ExportFormat format)
{
    // Keeps the ampersand, so the letter after it picks the action; for example, "&Excel
    // workbook…".
    return formatName(format) + QStringLiteral("…");
}

} // namespace

namespace {

// The columns the view shows, in the order shown, with their captions.
std::vector<int> shownColumns(const QTableView* view, QStringList& captions)
{
    const QHeaderView* header = view->horizontalHeader();
    std::vector<int> columns;
    // Walks visual positions, so columns and captions follow the order the user dragged the
    // headers into; logicalIndex maps each position back to the model column, so if column 3 was
    // dragged first, visual 0 gives 3.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (view->isColumnHidden(column))
            continue;
        columns.push_back(column);
        captions << captionOf(view, column);
    }
    return columns;
}

} // namespace

core::ExportTable tableFromView(const QTableView* view)
{
    const QAbstractItemModel* model = view->model();
    core::ExportTable table;
    // The row and column lists are shared so that the cell callback, and every copy of the table,
    // keeps them after this returns; the model is held only as a raw pointer.
    auto columns = std::make_shared<std::vector<int>>(shownColumns(view, table.captions));
    auto rows = std::make_shared<std::vector<int>>();
    const int rowCount = model->rowCount();
    rows->reserve(static_cast<std::size_t>(rowCount));
    // Only visible rows are listed, so table row i reads model row (*rows)[i]; with model row 1
    // hidden, table row 1 reads model row 2.
    for (int row = 0; row < rowCount; ++row)
        if (!view->isRowHidden(row))
            rows->push_back(row);
    table.rows = static_cast<qint64>(rows->size());
    // Both arguments are table positions, translated through the two lists without a bounds check,
    // so row must be below table.rows and column below the number of captions.
    table.cell = [model, rows, columns](qint64 row, int column) {
        return model->index((*rows)[static_cast<std::size_t>(row)], (*columns)[static_cast<std::size_t>(column)])
            .data(Qt::DisplayRole)
            .toString();
    };
    return table;
}

QList<std::pair<QString, QString>> cardDetails(const QTableView* view, int modelRow)
{
    QList<std::pair<QString, QString>> details;
    const QAbstractItemModel* model = view->model();
    // Goes in model order, not on-screen order, and includes hidden columns; only columns whose
    // caption trims to empty are left out.
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString caption = captionOf(view, column).trimmed();
        if (!caption.isEmpty())
            details.append({caption, model->index(modelRow, column).data(Qt::DisplayRole).toString()});
    }
    return details;
}

bool exportWithProgress(QWidget* parent, const core::ExportTable& table, const QString& path, core::ExportFormat format)
{
    ui::LongWork work(parent, QStringLiteral("Exporting %1 clients…").arg(table.rows), ui::LongWork::Cancellable);
    // The table reads the grid's model from the work's thread: reading only, while the
    // window, which takes no input meanwhile, changes nothing in it.
    const core::ExportOutcome outcome = work.run([&](ui::WorkReport& report) {
        report.setTotal(table.rows);
        // The callback moves the progress to the rows written so far, and it returns false once
        // the user cancels, which lets core::exportTable stop.
        return core::exportTable(table, path, format, [&report](qint64 written) {
            report.advanceTo(written);
            return !report.cancelled();
        });
    });
    // Three endings, each told to the user: cancelled, not written with the failure text, or
    // written with the row count; only the last returns true.
    if (outcome.cancelled)
        ui::MessageBox::show(parent, QStringLiteral("The export was cancelled; no file was written."));
    else if (!outcome.written)
        ui::MessageBox::error(parent, QStringLiteral("The file %1 could not be written.\n\n%2")
                                          .arg(QDir::toNativeSeparators(path), outcome.failure));
    else
        ui::MessageBox::show(
            parent,
            QStringLiteral("%1 clients were exported to %2.").arg(table.rows).arg(QDir::toNativeSeparators(path)));
    return outcome.written;
}

ResultsOutput::ResultsOutput(frmResults* results) : QWidget(results), m_results(results)
{
    setObjectName(QStringLiteral("resultsOutput"));
    // Letters that neither the main window's menu bar nor the contact buttons use.
    auto* exportButton = new ui::MenuButton(QStringLiteral("Exp&ort…"), this);
    exportButton->setObjectName(QStringLiteral("cmdExport"));
    // A popup menu is announced by its own name, which a menu of a button does not
    // take from the button.
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->setObjectName(QStringLiteral("mnuExport"));
    exportMenu->setAccessibleName(QStringLiteral("Export"));
    // One action per export format, each calling exportList with its format captured by value.
    for (core::ExportFormat format :
         {core::ExportFormat::CsvSemicolon, core::ExportFormat::CsvComma, core::ExportFormat::Xlsx})
        connect(exportMenu->addAction(menuCaptionFor(format)), &QAction::triggered, this,
                [this, format] { exportList(format); });
    // The listed clients' follow-ups, for a calendar program.
    exportMenu->addSeparator();
    // The calendar export takes the screen's search filter, not the grid's rows.
    connect(exportMenu->addAction(QStringLiteral("Follow-ups to Ca&lendar…")), &QAction::triggered, this,
            [this] { exportFollowUpsCommand(this, m_results->filter()); });
    exportButton->setMenu(exportMenu);

    auto* printButton = new ui::MenuButton(QStringLiteral("P&rint…"), this);
    printButton->setObjectName(QStringLiteral("cmdPrint"));
    auto* printMenu = new QMenu(printButton);
    printMenu->setObjectName(QStringLiteral("mnuPrint"));
    printMenu->setAccessibleName(QStringLiteral("Print"));
    // Pairs a caption with its destination, so both groups of three actions are built by the same
    // loop.
    struct PrintEntry {
        const char* caption;
        Destination where;
    };
    const PrintEntry lists[] = {{"&Print: Results List…", Destination::Printer},
                                {"Print Pre&view: Results List…", Destination::Preview},
                                {"Save as P&DF: Results List…", Destination::Pdf}};
    const PrintEntry cards[] = {{"Print: Client &Card…", Destination::Printer},
                                {"Print Preview: C&lient Card…", Destination::Preview},
                                {"&Save as PDF: Client Card…", Destination::Pdf}};
    for (const auto& [caption, where] : lists)
        connect(printMenu->addAction(QString::fromUtf8(caption)), &QAction::triggered, this,
                [this, destination = where] { printList(destination); });
    printMenu->addSeparator();
    for (const auto& [caption, where] : cards)
        connect(printMenu->addAction(QString::fromUtf8(caption)), &QAction::triggered, this,
                [this, destination = where] { printClientCard(destination); });
    printButton->setMenu(printMenu);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(exportButton);
    layout->addWidget(printButton);
}

// Returns true when no rows are still loading; otherwise it tells the user to wait and returns
// false.
bool ResultsOutput::listIsComplete()
{
    // Rows still arriving would be left out without a word.
    if (!m_results->isLoading())
        return true;
    ui::MessageBox::show(this, QStringLiteral("The clients are still being listed. Export or print the list once "
                                              "the count shows all of them."));
    return false;
}

void ResultsOutput::exportList(core::ExportFormat format)
{
    if (!listIsComplete())
        return;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Results"),
                                                QStringLiteral("clients") + suffixFor(format), filterFor(format));
    if (path.isEmpty())
        return;
    // Adds the suffix only when it is missing, ignoring case; "list" becomes "list.csv" and
    // "List.CSV" stays as typed.
    if (!path.endsWith(suffixFor(format), Qt::CaseInsensitive))
        path += suffixFor(format);
    // A windowed result is read from the server during the export, which may fail.
    ui::runReportingFailures(this, [&] { exportWithProgress(this, resultsTable(m_results), path, format); });
}

void ResultsOutput::printList(Destination destination)
{
    if (!listIsComplete())
        return;
    core::ExportTable table;
    // The table is built before any dialog, so a read failure stops the print before a printer is
    // picked.
    if (!ui::runReportingFailures(this, [&] { table = resultsTable(m_results); }))
        return;
    // The table is captured by value, so its shared lists or page reader stay alive while a
    // preview repaints.
    print(destination, QStringLiteral("Search results: %1 clients").arg(table.rows), [this, table](QPrinter* printer) {
        printer->setPageOrientation(QPageLayout::Landscape);
        // Painting can read windowed cells from the server, so failures are caught and reported
        // inside the callback.
        ui::runReportingFailures(this, [&] {
            printTable(printer, table,
                       {QStringLiteral("Search results: %1 clients").arg(table.rows), core::Clock::now()});
        });
    });
}

core::ExportTable resultsTable(const frmResults* results)
{
    // A result shown a window at a time is read whole from the server, not from the
    // few windows the grid holds.
    if (!results->windows()->isActive())
        return tableFromView(results->grid());
    QStringList captions;
    const std::vector<int> columns = shownColumns(results->grid(), captions);
    return results->windows()->wholeResult(captions, columns);
}

std::optional<ClientCard> ResultsOutput::shownClientCard() const
{
    // The grid always has a current row, even before the user picked any client; only
    // the details panel's client has its log read, so the card is that client's.
    const QString shown = m_results->details()->txtEditClientid()->text();
    // Finds the row of the client id in the details panel; below 1 means that client is not
    // listed, so there is no card.
    const int gridRow = findClientRow(m_results->grid(), shown);
    if (gridRow < 1)
        return std::nullopt;
    const int modelRow = gridRow - 1;
    // The name comes from the ClientName column, the details from every captioned column of the
    // row, and the log from the comments box.
    return ClientCard{m_results->grid()->model()->index(modelRow, ResultColumn::ClientName).data().toString(),
                      cardDetails(m_results->grid(), modelRow), m_results->txtComments()->logText()};
}

void ResultsOutput::printClientCard(Destination destination)
{
    const std::optional<ClientCard> card = shownClientCard();
    if (!card) {
        ui::MessageBox::show(this, QStringLiteral("Pick a client in the list first."));
        return;
    }
    // The card is copied into the callback, which may run more than once in a preview.
    print(destination, QStringLiteral("Client card"), [card = *card](QPrinter* printer) {
        printer->setPageOrientation(QPageLayout::Portrait);
        printCard(printer, card.details, QStringLiteral("Interactions"), card.log,
                  {QStringLiteral("Client: %1").arg(card.name), core::Clock::now()});
    });
}

void ResultsOutput::print(Destination destination, const QString& title, const std::function<void(QPrinter*)>& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    // Printer paints only when the dialog is accepted; Preview paints on each paintRequested while
    // the dialog is open; Pdf asks for a path, adds .pdf when it is missing, and paints straight
    // into that file.
    switch (destination) {
    case Destination::Printer: {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            paint(&printer);
        return;
    }
    case Destination::Preview: {
        QPrintPreviewDialog dialog(&printer, this);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, paint);
        dialog.exec();
        return;
    }
    case Destination::Pdf: {
        QString path = QFileDialog::getSaveFileName(this, title, QStringLiteral("clients.pdf"),
                                                    QStringLiteral("PDF file (*.pdf)"));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        paint(&printer);
        return;
    }
    }
}

} // namespace search
