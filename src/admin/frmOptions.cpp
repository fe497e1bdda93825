/*
 * Builds the Options screen as four tabs: statuses in a grid with add and edit dialogs, cities per
 * country with an entry box, the team visibility box and the purge period page. load fills the
 * status grid and the country list through one connection, then has the purge page read its own
 * value. Picking a country fills the city list. Adding a city checks the name against that
 * country's stored names and inserts it in one transaction, and a duplicate error counts as a
 * taken name. A success title on the city page lasts until focus leaves the Add City button, which
 * an event filter on that button tracks.
 */
#include "admin/frmOptions.h"

#include "admin/ChildWindow.h"
#include "admin/PurgePeriodPage.h"
#include "admin/TeamVisibilityBox.h"
#include "admin/frmstatusaddremove.h"
#include "core/CityRules.h"
#include "data/engine/Connection.h"
#include "data/engine/WriteErrors.h"
#include "data/lists/CityTable.h"
#include "data/lists/StatusTable.h"
#include "data/schema/Schema.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/ListEntries.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace admin {
namespace {

constexpr quint32 kLightGrey = 0x00E0E0E0;
constexpr quint32 kDarkRed = 0x00000080;
constexpr quint32 kBlue = 0x00C00000;
constexpr quint32 kBlack = 0x00000000;

QLabel* label(const QString& text, quint32 colour, const QFont& font, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    ui::setForeground(l, colour);
    l->setFont(font);
    return l;
}

QFrame* plainFrame(const QString& name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

} // namespace

frmOptions::frmOptions(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Options"));
    // Only the window's own colour: the lists and the name box keep the usual white.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::colorFromBgr(kLightGrey));
    setPalette(palette);
    // Without auto-fill the widget would not paint its own Window colour, and the grey would not
    // show.
    setAutoFillBackground(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->addTab(buildStatusPage(), QStringLiteral("Status Management"));
    m_tabs->addTab(buildCityPage(), QStringLiteral("City Management"));
    // The team box reads its setting when it is built; the purge page is read later through load.
    m_tabs->addTab(new TeamVisibilityBox, QStringLiteral("Team"));
    m_purgePeriod = new PurgePeriodPage;
    m_tabs->addTab(m_purgePeriod, QStringLiteral("Deleted Clients"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_tabs);

    // Filling waits until every tab exists, since load touches the grid, the country list and the
    // purge page.
    load();
}

QWidget* frmOptions::buildStatusPage()
{
    auto* page = new QWidget;
    auto* info =
        label(QStringLiteral("* Double Click on the required status to edit the existing status"), kBlue, font(), page);
    info->setObjectName(QStringLiteral("lblInfo"));
    auto* addInfo =
        label(QStringLiteral("* To add a new Status click on\" Add new status\" button "), kBlue, font(), page);
    addInfo->setObjectName(QStringLiteral("lblstatusinfo1"));

    m_statusGrid = new ui::Grid(page);
    m_statusGrid->setObjectName(QStringLiteral("flxgrdStatus"));
    m_statusGrid->setWholeRowSelection(true);
    // Four columns: serial, name, client count, and a fourth holding the status id.
    m_statusGrid->setCols(4);
    ui::nameControl(m_statusGrid, QStringLiteral("Statuses"));
    // The column is ignored and only the row is passed on; the edit handler drops the header row.
    connect(m_statusGrid, &ui::Grid::cellDoubleClicked, this, [this](int row, int) { openStatusDialogToEdit(row); });

    m_addStatus = new QPushButton(QStringLiteral("&Add New Status"), page);
    m_addStatus->setObjectName(QStringLiteral("cmdAddNew"));
    connect(m_addStatus, &QPushButton::clicked, this, &frmOptions::openStatusDialogToAdd);

    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(m_statusGrid, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_addStatus);
    buttons->addStretch(1);
    gridRow->addLayout(buttons);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(info);
    layout->addWidget(addInfo);
    layout->addLayout(gridRow, 1);
    return page;
}

QWidget* frmOptions::buildCityPage()
{
    auto* page = new QWidget;
    // The title starts empty and is set right after through showCityTitle, which also picks its
    // colour.
    m_cityTitle = label({}, kDarkRed, ui::namedFont(QStringLiteral("Times New Roman"), 12, true), page);
    m_cityTitle->setObjectName(QStringLiteral("lbladdcity"));
    m_cityTitle->setAlignment(Qt::AlignCenter);
    showCityTitle(false);
    auto* info = label(QStringLiteral("* Select the country from the list to which the city has to be added"), kBlue,
                       font(), page);
    info->setObjectName(QStringLiteral("lblCityInfo"));

    auto* countryFrame = plainFrame(QStringLiteral("framecountry"), page);
    auto* selectCountry = label(QStringLiteral("Select Country   : "), kDarkRed, ui::sansBold(9.75), countryFrame);
    selectCountry->setObjectName(QStringLiteral("lblSelectCountry"));
    auto* existing = label(QStringLiteral("Existing Cities   : "), kDarkRed, ui::sansBold(9.75), countryFrame);
    existing->setObjectName(QStringLiteral("Label3"));
    m_countries = new QListWidget(countryFrame);
    m_countries->setObjectName(QStringLiteral("lstCountry"));
    // One country at a time, since the handlers read only the first selected item.
    m_countries->setSelectionMode(QAbstractItemView::SingleSelection);
    ui::nameControl(m_countries, selectCountry);
    connect(m_countries, &QListWidget::itemSelectionChanged, this, &frmOptions::showCitiesOfSelectedCountry);
    m_cities = new QListWidget(countryFrame);
    m_cities->setObjectName(QStringLiteral("lstExcity"));
    // The city list is for display only: nothing in it can be selected.
    m_cities->setSelectionMode(QAbstractItemView::NoSelection);
    ui::nameControl(m_cities, existing);
    auto* countryLayout = new QGridLayout(countryFrame);
    countryLayout->addWidget(selectCountry, 0, 0);
    countryLayout->addWidget(existing, 0, 1);
    countryLayout->addWidget(m_countries, 1, 0);
    countryLayout->addWidget(m_cities, 1, 1);

    auto* cityFrame = plainFrame(QStringLiteral("framecity"), page);
    auto* enterCity = label(QStringLiteral("Enter NewCity Name : "), kDarkRed, ui::sansBold(9.75), cityFrame);
    enterCity->setObjectName(QStringLiteral("Label1"));
    m_cityName = new QLineEdit(cityFrame);
    m_cityName->setObjectName(QStringLiteral("txtCityName"));
    // The entry is capped at the length the schema reports for the CityName column of City.
    m_cityName->setMaxLength(data::schema::maxLength(QStringLiteral("City"), QStringLiteral("CityName")));
    ui::nameControl(m_cityName, enterCity);
    auto* cityLayout = new QHBoxLayout(cityFrame);
    cityLayout->addWidget(enterCity);
    cityLayout->addWidget(m_cityName, 1);

    m_addCity = new QPushButton(QStringLiteral("Add C&ity"), page);
    m_addCity->setObjectName(QStringLiteral("cmdAddcity"));
    m_addCity->setFont(ui::sansBold());
    // The filter watches focus leaving this button so the success title can be cleared.
    m_addCity->installEventFilter(this);
    connect(m_addCity, &QPushButton::clicked, this, &frmOptions::addCity);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_cityTitle);
    layout->addWidget(info);
    layout->addWidget(countryFrame, 1);
    layout->addWidget(cityFrame);
    layout->addWidget(m_addCity, 0, Qt::AlignHCenter);
    return page;
}

void frmOptions::load()
{
    // The City tab is shown first whenever load runs.
    m_tabs->setCurrentIndex(CityTab);
    // The grid and the country list share one connection. A failure in either is reported, and the
    // purge page is still loaded after it.
    ui::runReportingFailures(this, [this] {
        data::ConnectionScope connection;
        FillStatusGrid(connection);
        ui::FillCountryList(connection, m_countries);
    });
    m_purgePeriod->load();
}

void frmOptions::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_settled) {
        m_settled = true;
        // Only on the first show, as the flag ensures, so later shows neither resize nor recentre
        // the window.
        settleInWorkspace(this, QSize(ui::twipsToPixels(7920), ui::twipsToPixels(5220)));
    }
}

void frmOptions::FillStatusGrid(const data::ConnectionScope& connection)
{
    // Column widths in twips for serial, name, client count and the id column, which gets 0.
    const int widths[] = {750, 3000, 1300, 0};
    for (int col = 0; col < 4; ++col)
        m_statusGrid->setColWidthTwips(col, widths[col]);
    // Row 0 is the header; data rows start at row 1.
    m_statusGrid->setTextMatrix(0, SerialCol, QStringLiteral("Sl"));
    m_statusGrid->setTextMatrix(0, StatusNameCol, QStringLiteral("Status"));
    m_statusGrid->setTextMatrix(0, ClientsCol, QStringLiteral("No. of Clients"));

    const std::vector<data::StatusWithClients> statuses = data::readStatusesWithClients(connection);
    std::vector<QStringList> rows;
    rows.reserve(statuses.size());
    for (const data::StatusWithClients& status : statuses) {
        // The serial is a running count: the first status gets "1", because rows is still empty
        // when that entry is built.
        rows.push_back({QString::number(rows.size() + 1), status.name, QString::number(status.clients),
                        QString::number(status.id)});
    }
    // All data rows are replaced at once through the grid model.
    m_statusGrid->gridModel()->resetRows(std::move(rows));
}

void frmOptions::showCitiesOfSelectedCountry()
{
    const QList<QListWidgetItem*> selected = m_countries->selectedItems();
    // With no country selected, the city list is left as it was.
    if (selected.isEmpty())
        return;
    // The country id is read from the selected item's user data.
    const auto countryId = static_cast<qint16>(selected.first()->data(Qt::UserRole).toInt());
    m_cities->clear();
    ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        ui::FillCityList(connection, m_cities, countryId);
    });
}

void frmOptions::addCity()
{
    const QList<QListWidgetItem*> selected = m_countries->selectedItems();
    if (selected.isEmpty()) {
        ui::MessageBox::show(this, QStringLiteral("Please select a country"));
        return;
    }
    // Only the empty text is refused here; spaces alone pass and become the empty name.
    if (m_cityName->text().isEmpty()) {
        ui::MessageBox::show(this, QStringLiteral("Please Enter a valid City name"));
        return;
    }
    const auto countryId = static_cast<qint16>(selected.first()->data(Qt::UserRole).toInt());
    // The name goes through cityNameToStore once, so the check and the insert both see the same
    // text.
    const QString name = core::cityNameToStore(m_cityName->text());

    bool taken = false;
    const bool stored = ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        try {
            // The check and the insert run in one transaction, so a name read as free is added in
            // the same unit of work.
            data::runTransaction([&] {
                taken = core::cityNameTaken(data::readCityNames(connection, countryId), name);
                if (!taken)
                    data::addCity(connection, countryId, name);
            });
        } catch (const data::DuplicateError&) {
            // Another user added the same city a moment ago.
            taken = true;
        }
    });
    // A failure other than a duplicate has already been reported; nothing more is shown.
    if (!stored)
        return;
    if (taken) {
        ui::MessageBox::show(this, QStringLiteral(" City name already exists.Please enter a new city"));
        return;
    }
    showCityTitle(true);
    // The city list reloads so the new name appears in it.
    showCitiesOfSelectedCountry();
}

void frmOptions::showCityTitle(bool cityAdded)
{
    // Text and colour switch together: black for the success notice, dark red for the prompt.
    m_cityTitle->setText(cityAdded ? QStringLiteral("City added successfully") : QStringLiteral("Add new City"));
    ui::setForeground(m_cityTitle, cityAdded ? kBlack : kDarkRed);
}

bool frmOptions::eventFilter(QObject* watched, QEvent* event)
{
    // The success notice lasts until the focus leaves "Add City". Switching to another
    // window, or a message box on top, leaves the focus where it was.
    if (watched == m_addCity && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            showCityTitle(false);
    }
    // The event is always passed on, so the button still gets its own focus handling.
    return QWidget::eventFilter(watched, event);
}

void frmOptions::openStatusDialogToAdd()
{
    // Add mode passes row 0, since no existing row is edited.
    runStatusDialog(new frmstatusaddremove(m_statusGrid, frmstatusaddremove::Mode::Add, 0, this));
}

void frmOptions::openStatusDialogToEdit(int row)
{
    // Row 0 is the header, so only data rows open the edit dialog.
    if (row <= 0)
        return;
    runStatusDialog(new frmstatusaddremove(m_statusGrid, frmstatusaddremove::Mode::Edit, row, this));
}

void frmOptions::runStatusDialog(frmstatusaddremove* dialog)
{
    // The pointer is kept in m_statusDialog before the dialog runs through the screen registry.
    m_statusDialog = dialog;
    ui::Screens::runModal(dialog);
}

} // namespace admin
