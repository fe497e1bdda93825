/*
 * Paints results tables and client cards onto a printer page by page. bandsOf splits each page
 * into heading, body and footing bands sized from the current font's line spacing. paintBands then
 * writes the title, the print time and "Page n of m" into the heading and footing bands.
 * printTable lays rows on a fixed grid, with widths from columnWidths and long cells cut short.
 * printCard builds a rich-text document and draws one body-sized slice of it per page. Both
 * functions return 0 when painting cannot start on the printer.
 */
#include "search/TablePrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace search {
namespace {

// Caps a column's natural width in characters, so one long cell cannot take most of the page.
const int kWidestColumnChars = 40;

// The page split into a heading band, the body and a footing band.
struct PageBands {
    QRectF heading;
    QRectF body;
    QRectF footing;
};

PageBands bandsOf(QPainter& painter, const QRectF& page)
{
    // Example: with a line spacing of 12, the heading band is 21.6 high, the footing band 18, and
    // the body gets the rest.
    const qreal line = QFontMetricsF(painter.font()).lineSpacing();
    PageBands bands;
    bands.heading = QRectF(page.left(), page.top(), page.width(), line * 1.8);
    bands.footing = QRectF(page.left(), page.bottom() - line * 1.5, page.width(), line * 1.5);
    bands.body =
        QRectF(page.left(), bands.heading.bottom(), page.width(), bands.footing.top() - bands.heading.bottom());
    return bands;
}

void paintBands(QPainter& painter, const PageBands& bands, const PrintHeading& heading, int page, int pages)
{
    painter.save();
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(bands.heading, Qt::AlignLeft | Qt::AlignTop, heading.title);
    // Switches back to a plain font of the same family and size for the date; restore() below
    // brings back the caller's font.
    painter.setFont(QFont(painter.font().family(), painter.font().pointSize()));
    painter.drawText(bands.heading, Qt::AlignRight | Qt::AlignTop,
                     QLocale().toString(heading.printedAt, QLocale::ShortFormat));
    // The rule sits 4 units above the heading band's bottom edge, under the title.
    painter.drawLine(bands.heading.bottomLeft() - QPointF(0, 4), bands.heading.bottomRight() - QPointF(0, 4));
    painter.drawText(bands.footing, Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    painter.restore();
}

// Column widths in proportion to their longest texts among the first rows, capped.
QList<qreal> columnWidths(const core::ExportTable& table, const QFontMetricsF& metrics, qreal width)
{
    QList<qreal> natural;
    for (int column = 0; column < table.captions.size(); ++column) {
        // Each column's longest text is taken from the trimmed caption and at most the first 200
        // rows, which bounds the cost on large tables.
        qsizetype longest = table.captions[column].trimmed().size();
        for (qint64 row = 0; row < std::min<qint64>(table.rows, 200); ++row)
            longest = std::max(longest, table.cell(row, column).size());
        // Example: an average character width of 5 with a longest text of 60 characters is capped
        // at 40, plus one character of gap, giving 205.
        natural << metrics.averageCharWidth() * (std::min<qsizetype>(longest, kWidestColumnChars) + 1);
    }
    qreal total = 0;
    for (qreal w : natural)
        total += w;
    for (qreal& w : natural)
        w = total > 0 ? w * width / total : width;
    return natural;
}

void paintRow(QPainter& painter, const QStringList& cells, const QList<qreal>& widths, qreal top, qreal height)
{
    qreal left = 0;
    for (int column = 0; column < cells.size(); ++column) {
        // Leaves 2 units of space on each side of the text inside its column.
        const QRectF cell(left + 2, top, widths[column] - 4, height);
        painter.drawText(
            cell, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(cells[column], Qt::ElideRight, static_cast<int>(cell.width())));
        left += widths[column];
    }
}

} // namespace

int printTable(QPrinter* printer, const core::ExportTable& table, const PrintHeading& heading)
{
    QPainter painter(printer);
    if (!painter.isActive())
        return 0;
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    // Moves the paint rectangle to start at (0,0), so every band is measured from the paintable
    // area's top-left corner.
    const QRectF page = printer->pageLayout()
                            .paintRectPixels(printer->resolution())
                            .translated(-printer->pageLayout().paintRectPixels(printer->resolution()).topLeft());
    const PageBands bands = bandsOf(painter, page);
    const qreal rowHeight = painter.fontMetrics().lineSpacing() * 1.2;
    // One row of the body holds the captions, hence the minus one, and at least one data row fits.
    // Example: body 600 high and rows 20 high fit 30 rows, so 29 are data rows.
    const qint64 rowsPerPage = std::max<qint64>(1, static_cast<qint64>(bands.body.height() / rowHeight) - 1);
    // Rounds the page count up, and an empty table still prints one page with its captions.
    // Example: 100 rows at 29 per page need 4 pages.
    const int pages = static_cast<int>(std::max<qint64>(1, (table.rows + rowsPerPage - 1) / rowsPerPage));
    const QList<qreal> widths = columnWidths(table, QFontMetricsF(font), page.width());
    QStringList captions;
    for (const QString& caption : table.captions)
        captions << caption.trimmed();
    QFont bold = font;
    bold.setBold(true);
    QStringList cells;
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer->newPage();
        paintBands(painter, bands, heading, p + 1, pages);
        painter.setFont(bold);
        paintRow(painter, captions, widths, bands.body.top(), rowHeight);
        painter.setFont(font);
        // A rule under the caption row, across the full page width.
        painter.drawLine(QPointF(0, bands.body.top() + rowHeight), QPointF(page.width(), bands.body.top() + rowHeight));
        const qint64 first = p * rowsPerPage;
        for (qint64 row = first; row < std::min(table.rows, first + rowsPerPage); ++row) {
            cells.clear();
            for (int column = 0; column < table.captions.size(); ++column)
                cells << table.cell(row, column);
            // The + 1 places data rows below the caption row. Example: the page's first data row
            // starts one row height down the body.
            paintRow(painter, cells, widths, bands.body.top() + rowHeight * static_cast<qreal>(row - first + 1),
                     rowHeight);
        }
    }
    return pages;
}

int printCard(QPrinter* printer, const QList<std::pair<QString, QString>>& details, const QString& logTitle,
              const QString& log, const PrintHeading& heading)
{
    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    QTextTableFormat tableFormat;
    tableFormat.setBorder(0);
    tableFormat.setCellPadding(2);
    // One table row for each detail: a bold trimmed label, then its value.
    QTextTable* table = cursor.insertTable(static_cast<int>(details.size()), 2, tableFormat);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int row = 0; row < details.size(); ++row) {
        table->cellAt(row, 0).firstCursorPosition().insertText(details[row].first.trimmed(), bold);
        table->cellAt(row, 1).firstCursorPosition().insertText(details[row].second);
    }
    // Moves the cursor past the table so the log title and log follow it, not land in its last
    // cell.
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(logTitle, bold);
    cursor.insertBlock();
    // The log keeps its own line breaks; CR LF pairs become one break.
    QString text = log;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(text);

    QPainter painter(printer);
    if (!painter.isActive())
        return 0;
    const QRectF page = printer->pageLayout()
                            .paintRectPixels(printer->resolution())
                            .translated(-printer->pageLayout().paintRectPixels(printer->resolution()).topLeft());
    const PageBands bands = bandsOf(painter, page);
    // The document is laid out in the printer's pixels so it fills the body band.
    document.documentLayout()->setPaintDevice(printer);
    document.setPageSize(bands.body.size());
    const int pages = std::max(1, document.pageCount());
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer->newPage();
        paintBands(painter, bands, heading, p + 1, pages);
        painter.save();
        // Shifts the document up by p body heights and clips to that slice, so page p shows only
        // its own part. Example: with a body 900 high, the second page shows document heights 900
        // to 1800 in its body band.
        painter.translate(bands.body.left(), bands.body.top() - p * bands.body.height());
        const QRectF visible(0, p * bands.body.height(), bands.body.width(), bands.body.height());
        painter.setClipRect(visible);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = visible;
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return pages;
}

} // namespace search
