/*
 * Shows a modal list of today's follow-ups, read once when the dialog is built, with their count
 * above the grid. The dialog is parented to the main window when one is found among the top-level
 * windows, and is centred on it, or on the screen, each time it is shown. View Details hides it
 * and opens the search results for every follow-up of today. Close only hides it, through the
 * screen registry.
 */
#include "app/frmTodaysevents.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "data/followups/FollowUpRows.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/Look.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr ui::Screen kScreen = ui::Screen::TodaysEvents;

struct ColumnLayout {
    const char* header;
    int widthTwips;
};
// Header text and width in twips for each grid column, in the same order as the Column enum below.
constexpr ColumnLayout kColumns[] = {
    {"Sl.no", 750}, {"Time", 1000}, {"Client Name", 2000}, {"Company", 3000}, {"Status", 2000}, {"Phone", 2500},
};
// The enum indexes both kColumns and each row's cells, so the two must keep the same order.
enum Column { SerialNo, Time, ClientName, Company, Status, Phone };

// The main window, when there is one, owns the dialog's position and task-bar entry.
QWidget* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Matched by the object name ui::screenName gives the main window; the first match wins.
        if (widget->objectName() == ui::screenName(ui::Screen::MainWindow))
            return widget;
    }
    return nullptr;
}

QLabel* colouredLabel(const QString& text, quint32 colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(ui::sansBold(9.75));
    ui::setForeground(label, colour);
    return label;
}

} // namespace

// Without a given parent, the main window becomes the owner; with none open, the dialog has no
// parent.
frmTodaysevents::frmTodaysevents(QWidget* parent) : QDialog(parent ? parent : mainWindow())
{
    setWindowTitle(QStringLiteral("Today's Schedule"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    ui::setBackground(this, 0x00E0E0E0);
    buildControls();
    load();
}

void frmTodaysevents::buildControls()
{
    auto* lblFollowup = new QLabel(QStringLiteral("Today's Follow Ups "), this);
    lblFollowup->setObjectName(QStringLiteral("lblFollowup"));
    lblFollowup->setAlignment(Qt::AlignCenter);
    lblFollowup->setFont(ui::namedFont(QStringLiteral("Agency FB"), 18, true));
    ui::setForeground(lblFollowup, 0x00000080);

    auto* lblResultscount = colouredLabel(QStringLiteral("Total number of Follow ups for today : "), 0x00FF0000, this);
    lblResultscount->setObjectName(QStringLiteral("lblResultscount"));
    m_count = colouredLabel(QString(), 0x000000C0, this);
    m_count->setObjectName(QStringLiteral("lblcount"));

    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("flxgrdFollowup"));
    m_grid->setMinimumSize(ui::twipsToPixels(11175), ui::twipsToPixels(2655));
    ui::nameControl(m_grid, QStringLiteral("Today's follow-ups"));

    m_viewDetails = new QPushButton(QStringLiteral("&View Details"), this);
    m_viewDetails->setObjectName(QStringLiteral("cmdViewDetails"));
    m_exit = new QPushButton(QStringLiteral("&Close"), this);
    m_exit->setObjectName(QStringLiteral("cmdExit"));
    for (QPushButton* button : {m_viewDetails, m_exit})
        button->setAutoDefault(false);
    connect(m_viewDetails, &QPushButton::clicked, this, &frmTodaysevents::viewDetails);
    connect(m_exit, &QPushButton::clicked, this, &frmTodaysevents::exitScreen);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(lblResultscount);
    countRow->addWidget(m_count);
    countRow->addStretch(1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_viewDetails);
    buttonRow->addWidget(m_exit);
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFollowup);
    layout->addLayout(countRow);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttonRow);

    const QSize designed(ui::twipsToPixels(11625), ui::twipsToPixels(4605));
    // Never smaller than the designed size, nor than what the layout needs. Being fixed, the
    // dialog cannot be resized.
    setFixedSize(designed.expandedTo(sizeHint()));
}

void frmTodaysevents::load()
{
    m_grid->setCols(static_cast<int>(std::size(kColumns)));
    // Row 0 is the header, so the grid starts with that one row before any data.
    m_grid->setRows(1);
    for (int col = 0; col < m_grid->cols(); ++col) {
        m_grid->setTextMatrix(0, col, QString::fromLatin1(kColumns[col].header));
        m_grid->setColWidthTwips(col, kColumns[col].widthTwips);
    }

    std::vector<data::FollowUpRow> rows;
    // A failed read is reported to the user and leaves rows empty, so the grid keeps only its
    // data-less state and the count reads 0.
    ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        rows = data::readFollowUpRows(connection, core::Clock::today());
    });

    std::vector<QStringList> cells;
    cells.reserve(rows.size());
    int serial = 0;
    for (const data::FollowUpRow& row : rows) {
        // Sized to the column count so each cell can be assigned by its Column index.
        QStringList line(static_cast<int>(std::size(kColumns)));
        // Numbers start at 1 and follow the order the rows were read in.
        line[SerialNo] = QString::number(++serial);
        line[Time] = core::formatPaddedTime(row.time);
        line[ClientName] = row.clientName;
        line[Company] = row.company;
        line[Status] = row.status;
        line[Phone] = row.phone;
        cells.push_back(std::move(line));
    }
    m_grid->gridModel()->resetRows(std::move(cells));
    // The grid's row count includes the header, so three follow-ups give 4 rows and a count of 3.
    m_count->setText(QString::number(m_grid->rows() - 1));
}

void frmTodaysevents::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the main window, or on the screen when there is none.
    const QWidget* owner = parentWidget();
    // Centred on the owner's frame when there is one, or on the screen's available area otherwise.
    const QRect area = owner ? owner->frameGeometry() : screen()->availableGeometry();
    move(area.center() - rect().center());
}

void frmTodaysevents::viewDetails()
{
    // Every follow-up of today, whatever row is selected.
    ui::Screens::hide(kScreen);
    // The dialog is hidden first, then the results open with today's follow-up filter, so the
    // selection plays no part.
    search::showResults(data::followUpFilter(core::Clock::today()));
}

void frmTodaysevents::exitScreen()
{
    ui::Screens::hide(kScreen);
}

} // namespace app
