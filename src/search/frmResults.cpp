/*
 * Runs the search results screen: a grid of matching clients, a details panel for the chosen row,
 * its interaction comments, and buttons that edit, reassign, mass-change, merge or show the
 * history of clients. showResults closes any earlier results screen, loads a new one and hands it
 * a filter; load first tries the windowed source (ResultsWindows) and falls back to the streaming
 * ResultsLoad, whose rowsArrived and finished signals update the count line and run any header
 * sort deferred while rows were arriving. Grid clicks and arrow keys record the current row in the
 * shared ResultsScreenState and fill the panel through ShowClientDetails, which also reads the
 * client's notes. Row 0 of the grid is its header, so data rows start at 1 and the result count is
 * rows() - 1.
 */
#include "search/frmResults.h"

#include "data/accounts/CurrentAccount.h"
#include "data/clients/ClientResults.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "search/ContactLinks.h"
#include "search/DetailsPanel.h"
#include "search/ResultsEditing.h"
#include "search/ResultsLoad.h"
#include "search/ResultsMassChange.h"
#include "search/ResultsMerge.h"
#include "search/ResultsOutput.h"
#include "search/ResultsReassign.h"
#include "search/ResultsWindows.h"
#include "search/frmHistory.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/ListEntries.h"
#include "ui/LogView.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Progress.h"
#include "ui/Screens.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace search {
namespace {

constexpr quint32 kTeal = 0xC0C000;

QPushButton* boldButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(ui::sansBold());
    return button;
}

} // namespace

// m_load and m_windows are made after buildWindow, because both take the grid it creates.
frmResults::frmResults(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("SEARCH RESULTS"));
    resize(ui::twipsToPixels(11880), ui::twipsToPixels(8595));
    buildWindow();
    m_load = new ResultsLoad(m_grid, this);
    connect(m_load, &ResultsLoad::rowsArrived, this, &frmResults::rowsArrived);
    connect(m_load, &ResultsLoad::finished, this, &frmResults::loadFinished);
    m_windows = new ResultsWindows(m_grid, this);
    connect(m_windows, &ResultsWindows::clientsChanged, this, &frmResults::showResultCount);
    // A read failure from the windowed source is turned into a DbError and thrown inside
    // runReportingFailures, so it is shown the way every other database failure on this screen is
    // shown.
    connect(m_windows, &ResultsWindows::readFailed, this,
            [this](const QString& failure) { ui::runReportingFailures(this, [&] { throw data::DbError(failure); }); });
    // Edit mode and the five buttons below the panel.
    new ResultsEditing(this);
}

frmResults::~frmResults()
{
    // Closing the window (a new search, logging out) stops a load still reading.
    m_load->cancel();
    // The grid may outlive the source of its windows among the children going now.
    if (m_windows->isActive())
        m_grid->gridModel()->showWindowedRows(0, nullptr);
}

void frmResults::buildWindow()
{
    ui::setBackground(this, kTeal);

    auto* frameClient = new QFrame(this);
    frameClient->setObjectName(QStringLiteral("frameClient"));
    frameClient->setStyleSheet(
        QStringLiteral("QFrame#frameClient { background: #E0E0E0; border: 2px solid #00C0C0; }"));
    m_grid = new ui::Grid(frameClient);
    m_grid->setObjectName(QStringLiteral("flxgrdresults"));
    m_grid->setMinimumHeight(ui::twipsToPixels(2055));
    ui::nameControl(m_grid, QStringLiteral("Search results"));
    auto* picture2 = new QLabel(frameClient);
    picture2->setObjectName(QStringLiteral("Picture2"));
    picture2->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
    picture2->setToolTip(QStringLiteral("Search Client"));
    m_searchAgain =
        boldButton(QStringLiteral("Search &within results "), QStringLiteral("cmdSearchagain"), frameClient);
    m_searchAgain->setToolTip(QStringLiteral("Click here to refine your serach"));
    m_searchAgain->setMinimumWidth(ui::twipsToPixels(2535));
    m_count = new QLabel(frameClient);
    m_count->setObjectName(QStringLiteral("lblSearchresults"));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setFrameShape(QFrame::Box);
    m_count->setFont(ui::sansBold());
    m_count->setMinimumWidth(ui::twipsToPixels(5655));
    auto* countRow = new QHBoxLayout;
    countRow->addSpacing(ui::twipsToPixels(2160));
    countRow->addWidget(picture2);
    countRow->addWidget(m_searchAgain);
    countRow->addSpacing(ui::twipsToPixels(120));
    countRow->addWidget(m_count);
    countRow->addSpacing(ui::twipsToPixels(120));
    // The output controls sit in the count row, after the result count.
    countRow->addWidget(new ResultsOutput(this));
    countRow->addStretch(1);
    auto* clientLayout = new QVBoxLayout(frameClient);
    clientLayout->setContentsMargins(ui::twipsToPixels(240), ui::twipsToPixels(240), ui::twipsToPixels(240), 6);
    clientLayout->addWidget(m_grid, 1);
    clientLayout->addLayout(countRow);

    m_details = new DetailsPanel(this);
    m_editRecord = new QPushButton(QStringLiteral("Ed&it Details"), this);
    m_editRecord->setObjectName(QStringLiteral("cmdEditRecord"));
    m_editReset = new QPushButton(QStringLiteral("Re&set"), this);
    m_editReset->setObjectName(QStringLiteral("cmdEditReset"));
    m_updateRecord = new QPushButton(QStringLiteral("&Update Details"), this);
    m_updateRecord->setObjectName(QStringLiteral("cmdUpdateRecord"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("cmdDelete"));
    m_reassign = new QPushButton(QStringLiteral("Reassi&gn…"), this);
    m_reassign->setObjectName(QStringLiteral("cmdReassign"));
    // Hidden until load has read whether the current account is an administrator; if that read
    // fails it stays hidden.
    m_reassign->setVisible(false);
    m_history = new QPushButton(QStringLiteral("Histor&y…"), this);
    m_history->setObjectName(QStringLiteral("cmdHistory"));
    m_history->setToolTip(QStringLiteral("Every recorded change of this client's fields"));
    m_history->setEnabled(false);
    // Open to whoever sees a client, in view and edit mode alike.
    connect(m_details->txtEditClientid(), &QLineEdit::textChanged, m_history,
            [this](const QString& id) { m_history->setEnabled(!id.isEmpty()); });
    connect(m_history, &QPushButton::clicked, this, [this] { showClientHistory(this); });
    m_massChange = new QPushButton(QStringLiteral("&Mass Change…"), this);
    m_massChange->setObjectName(QStringLiteral("cmdMassChange"));
    m_massChange->setToolTip(QStringLiteral("Sets the status, follow-up, city or owner of every selected client"));
    m_merge = new QPushButton(QStringLiteral("Merge &Both…"), this);
    m_merge->setObjectName(QStringLiteral("cmdMerge"));
    m_merge->setToolTip(QStringLiteral("Makes the two selected clients one"));
    // Enabled only while exactly two grid rows are selected; see the selection connection at the
    // end of this method.
    m_merge->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    // Every button gets the same minimum width and an equal stretch before it, so they spread
    // evenly across the column.
    for (QPushButton* button :
         {m_editRecord, m_editReset, m_updateRecord, m_delete, m_reassign, m_history, m_massChange, m_merge}) {
        button->setMinimumWidth(ui::twipsToPixels(1335));
        buttons->addStretch(1);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* detailsColumn = new QWidget(this);
    ui::setBackground(detailsColumn, ui::kLightGrey);
    auto* detailsLayout = new QVBoxLayout(detailsColumn);
    detailsLayout->addWidget(m_details, 1);
    detailsLayout->addWidget(new ContactLinks(m_details->txtEditEmailid(), m_details->txtEditPhone(), detailsColumn));
    detailsLayout->addLayout(buttons);

    auto* frameComments = new QGroupBox(QStringLiteral("Comments"), this);
    frameComments->setObjectName(QStringLiteral("frameComments"));
    frameComments->setFlat(true);
    frameComments->setFont(ui::sansBold());
    ui::setBackground(frameComments, ui::kLightGrey);
    auto* label1 = new QLabel(QStringLiteral("Interactions"), frameComments);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setFont(ui::namedFont(QStringLiteral("Microsoft Sans Serif"), 8.25, true));
    ui::setForeground(label1, 0x000040);
    m_comments = new ui::LogView(frameComments);
    m_comments->setObjectName(QStringLiteral("txtComments"));
    m_comments->setFont(ui::namedFont(QStringLiteral("MS Sans Serif"), 8.25, false));
    m_comments->setMinimumWidth(ui::twipsToPixels(3000));
    // The log view takes its accessible name from the "Interactions" label above it.
    ui::nameControl(m_comments, label1);
    m_addComments =
        boldButton(QStringLiteral("Add &new interaction comments"), QStringLiteral("cmdAddComments"), frameComments);
    auto* commentsLayout = new QVBoxLayout(frameComments);
    commentsLayout->addWidget(label1);
    commentsLayout->addWidget(m_comments, 1);
    commentsLayout->addWidget(m_addComments, 0, Qt::AlignHCenter);

    auto* lower = new QHBoxLayout;
    lower->addWidget(detailsColumn, 0);
    lower->addWidget(frameComments, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ui::twipsToPixels(240), 0, ui::twipsToPixels(240), 6);
    // The grid's frame takes all extra height; the details and comments part keeps its natural
    // height.
    layout->addWidget(frameClient, 1);
    layout->addLayout(lower, 0);

    connect(m_grid, &ui::Grid::cellClicked, this, &frmResults::gridClicked);
    connect(m_grid, &ui::Grid::keyDown, this, &frmResults::gridKeyDown);
    connect(m_searchAgain, &QPushButton::clicked, this, &frmResults::searchAgain);
    connect(m_reassign, &QPushButton::clicked, this, [this] { reassignSelectedClients(this); });
    connect(m_massChange, &QPushButton::clicked, this, [this] { changeSelectedClients(this); });
    connect(m_merge, &QPushButton::clicked, this, [this] { mergeSelectedClients(this); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_merge->setEnabled(selectedGridRows(this).size() == 2); });
}

void frmResults::search(const data::SearchFilter& filter)
{
    // The filter is kept so that reload can repeat the same search.
    m_filter = filter;
    load();
}

void frmResults::load()
{
    // The grid is set up again before each search, so rows from an earlier search do not remain.
    setUpResultsGrid(m_grid);
    m_count->setText(QStringLiteral("Searching..."));
    const bool started = ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        // When the windowed source does not take the search, the rows are read by the background
        // load instead.
        if (!m_windows->start(connection, m_filter))
            m_load->start(connection, m_filter);
    });
    // Streaming loads update the count through rowsArrived; a windowed search, or one that failed
    // to start, shows its count now.
    if (!started || m_windows->isActive())
        showResultCount();
    if (m_windows->isActive())
        rowsArrived(m_grid->rows() - 1);
    m_comments->setLogText(QStringLiteral("\r\n"));
    ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        ui::FillCountryList(connection, m_details->cmbEditCountry());
        ui::FillStatusList(connection, m_details->cmbEditStatus());
        // Administrators give clients other owners, several rows at once.
        m_reassign->setVisible(data::readCurrentAccount(connection).administrator);
    });
    // Anyone changes or merges several rows at once.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing and comment buttons wait until a client row is chosen.
    for (QPushButton* button : {m_addComments, m_editRecord, m_editReset, m_updateRecord, m_delete})
        button->setEnabled(false);
}

void frmResults::rowsArrived(int rows)
{
    // As after any load of the grid, its current row is the first data row.
    if (rows > 0 && m_grid->currentRow() == 0)
        m_grid->setCurrentRow(1);
    // While reading, the count shows progress; once finished, loadFinished replaces it with the
    // final count.
    if (m_load->isRunning())
        m_count->setText(QStringLiteral("Searching... %1 found so far").arg(rows));
}

void frmResults::loadFinished(int rows, const QString& failure)
{
    rowsArrived(rows);
    showResultCount();
    // The load's failure text is rethrown as a DbError so it is reported like every other database
    // failure here.
    if (!failure.isEmpty())
        ui::runReportingFailures(this, [&] { throw data::DbError(failure); });
    if (m_sortAfterLoad >= 0) {
        // std::exchange clears the deferred column before sorting, so sortByHeader, seeing the
        // load finished, sorts now instead of deferring again. Only the last header clicked during
        // the load is kept.
        const int col = std::exchange(m_sortAfterLoad, -1);
        sortByHeader(col);
    }
}

bool frmResults::isLoading() const
{
    return m_load->isRunning();
}

void frmResults::showResultCount()
{
    // A windowed search that has not yet counted its clients shows an estimate with English digit
    // grouping, e.g. 12345 as "About 12,345 clients"; otherwise a grid of 11 rows shows "10
    // Results Found".
    if (m_windows->isActive() && !m_windows->counted()) {
        m_count->setText(
            QStringLiteral("About %1 clients").arg(QLocale(QLocale::English).toString(m_windows->clients())));
        return;
    }
    m_count->setText(QString::number(m_grid->rows() - 1) + QStringLiteral(" Results Found"));
}

void frmResults::showNoClient()
{
    // The client number first: the other boxes then find no grid row to copy into.
    m_details->txtEditClientid()->clear();
    for (QWidget* box : m_details->textBoxes()) {
        // Only single-line and multi-line text boxes are cleared; any other kind of box in the
        // list keeps its content.
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->clear();
        else if (auto* multi = qobject_cast<QPlainTextEdit*>(box))
            multi->clear();
    }
    m_details->showViewMode();
    m_comments->setLogText(QStringLiteral("\r\n"));
    for (QPushButton* button : {m_addComments, m_editRecord, m_editReset, m_updateRecord, m_delete})
        button->setEnabled(false);
}

void frmResults::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Maximised only on the first show, so a size the user sets later is kept when the window is
    // shown again.
    if (m_placed)
        return;
    m_placed = true;
    // Inside an MDI area the frame is what must be maximised, not the widget inside it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->showMaximized();
    else
        showMaximized();
}

void frmResults::gridClicked(int row, int col)
{
    ResultsScreenState& s = state();
    // Recorded before anything else so the shared state follows the grid even for a header click.
    s.selectedRow = m_grid->currentRow();
    // A click on the header row sorts by that column instead of choosing a client.
    if (row == 0) {
        sortByHeader(col);
        return;
    }
    m_editRecord->setEnabled(true);
    m_addComments->setEnabled(true);
    // The current row fills the panel; the clicked row is passed on as the row to read times from.
    ShowClientDetails(m_grid->currentRow(), row);
}

void frmResults::sortByHeader(int col)
{
    // The grid cannot be sorted while rows are still arriving, so the column is remembered and
    // loadFinished sorts by it.
    if (m_load->isRunning()) {
        m_sortAfterLoad = col;
        return;
    }
    ResultsScreenState& s = state();
    if (m_windows->isActive()) {
        // When the windowed source declines the sort, nothing changes, including the direction of
        // the next sort.
        if (!m_windows->sortBy(col, s.sortDescending))
            return;
        // The rows are read afresh in the new order, from its first.
        m_grid->setCurrentRow(m_grid->rows() > 1 ? 1 : 0);
    } else {
        m_grid->sortByColumn(col, s.sortDescending);
    }
    // Each sort that runs flips the direction, so clicking the same header again sorts the other
    // way.
    s.sortDescending = !s.sortDescending;
    // The panel's client has moved with the sort; later edits must reach its row,
    // not whichever client now stands where it used to be.
    const QString shown = m_details->txtEditClientid()->text();
    s.selectedRow = shown.isEmpty() ? m_grid->currentRow() : findClientRow(m_grid, shown);
}

void frmResults::gridKeyDown(int key)
{
    ResultsScreenState& s = state();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        s.selectedRow = m_grid->currentRow();
        // The header row has no client, so arrow keys onto it change nothing else.
        if (s.selectedRow != 0) {
            m_editRecord->setEnabled(true);
            m_addComments->setEnabled(true);
            ShowClientDetails(s.selectedRow, s.selectedRow);
        }
        return;
    }
    s.selectedRow = m_grid->currentRow();
    // Apart from the arrow keys, only F1 does anything beyond recording the row.
    if (key != Qt::Key_F1)
        return;
    if (!m_details->txtEditClientid()->text().isEmpty()) {
        m_addComments->setEnabled(true);
        // Update is allowed only once the company description has been read, since saving without
        // it could not keep it.
        m_updateRecord->setEnabled(m_details->companyDescriptionRead());
        m_editReset->setEnabled(true);
    } else {
        ui::MessageBox::show(this, QStringLiteral("Please select a client"));
    }
}

void frmResults::ShowClientDetails(int row, int timeRow)
{
    m_details->fillFromRow(m_grid, row, timeRow);
    const QString clientId = m_details->txtEditClientid()->text();
    // Notes stay empty both when the read fails (already reported) and when the client is gone.
    std::optional<data::ClientNotes> notes;
    const bool read = ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        notes = data::readClientNotes(connection, clientId);
    });
    m_comments->setLogText(notes ? notes->comments : QString());
    if (notes)
        m_details->setCompanyDescription(notes->companyDescription);
    else
        m_details->forgetCompanyDescription();
    // Only a successful read with no notes means the client was deleted; a failed read has already
    // been reported.
    if (read && !notes)
        ui::MessageBox::show(this, QStringLiteral("The client %1 no longer exists in the database.").arg(clientId));
    writeDetailHeaders(m_grid);

    m_details->showViewMode();
    for (QPushButton* button : {m_editReset, m_delete, m_updateRecord})
        button->setEnabled(false);
    // Without its company description the client cannot be edited, so Edit stays off even after a
    // grid click enabled it.
    if (!m_details->companyDescriptionRead())
        m_editRecord->setEnabled(false);
    ui::setBackground(m_comments, ui::kLightYellow);
}

void frmResults::searchAgain()
{
    ui::Screens::close(ui::Screen::Results);
    ui::Screens::show(ui::Screen::Search);
}

frmResults* frmResults::reload()
{
    // Repeats the open screen's search, or runs an empty filter when no results screen is open.
    const auto* open = ui::Screens::find<frmResults>(ui::Screen::Results);
    return showResults(open ? open->filter() : data::SearchFilter{});
}

frmResults* showResults(const data::SearchFilter& filter)
{
    // A results screen left open would keep the rows of an earlier search.
    ui::Screens::close(ui::Screen::Results);
    auto* results = qobject_cast<frmResults*>(ui::Screens::load(ui::Screen::Results));
    // When the screen loaded is not a results screen, nothing is searched and the caller gets
    // null.
    if (!results)
        return nullptr;
    // The search starts before the screen is shown, so its first show already has the count text
    // set.
    results->search(filter);
    ui::Screens::show(ui::Screen::Results);
    return results;
}

} // namespace search
