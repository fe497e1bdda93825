#pragma once

#include "core/TableExport.h"
#include "search/TablePrinter.h"

#include <QWidget>
#include <optional>

class QPrinter;
class QTableView;

namespace search {

class frmResults;

// The rows of a grid as the user sees them: its order, rows not hidden, visible
// columns in their on-screen order with their captions. The view must outlive it.
core::ExportTable tableFromView(const QTableView* view);

// Every row of a results screen's result as its grid shows them: the grid's own rows,
// or, for a result shown a window at a time, the whole result read from the server as
// the table is read. Throws DbError.
core::ExportTable resultsTable(const frmResults* results);

// The label-value lines of one row of the grid (every captioned column).
QList<std::pair<QString, QString>> cardDetails(const QTableView* view, int modelRow);

// What a client card prints: the client the details panel shows, its row's fields and its log.
struct ClientCard {
    QString name;
    QList<std::pair<QString, QString>> details;
    QString log;
};

// Writes the table with a progress dialog that can cancel; tells the user how it
// ended. Returns true when the file was written.
bool exportWithProgress(QWidget* parent, const core::ExportTable& table, const QString& path,
                        core::ExportFormat format);

// The results screen's "Export" and "Print" buttons with their menus: the list to
// CSV or Excel; the list or the picked client's card to the printer, a preview or PDF.
class ResultsOutput : public QWidget {
    Q_OBJECT
public:
    explicit ResultsOutput(frmResults* results);

    void exportList(core::ExportFormat format);
    // Where: 0 printer, 1 preview, 2 PDF file.
    enum class Destination { Printer, Preview, Pdf };
    void printList(Destination destination);
    void printClientCard(Destination destination);
    // The card of the client shown in the details panel; nothing before one is shown.
    std::optional<ClientCard> shownClientCard() const;

private:
    // Says so when rows are still arriving.
    bool listIsComplete();
    void print(Destination destination, const QString& title, const std::function<void(QPrinter*)>& paint);

    frmResults* m_results;
};

} // namespace search
