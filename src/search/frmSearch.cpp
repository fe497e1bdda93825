/*
 * Runs the client search screen: it builds the criteria form, fills the country, status, city and
 * owner lists from the database, and turns the entries into search criteria or into saved criteria
 * that can be kept and applied again later. Every list and the owner box start with an "<Any>"
 * entry at row 0; the helpers that read and select picked entries rely on that and skip it. Each
 * date pair has a range box: a named range fills and locks its two pickers, and "Dates as picked"
 * unlocks them. On Search the criteria become a request; a refusal is shown, otherwise this screen
 * is hidden and the results screen is opened and maximised.
 */
#include "search/frmSearch.h"

#include "core/Clock.h"
#include "data/accounts/AccountTable.h"
#include "data/accounts/CurrentAccount.h"
#include "data/engine/Connection.h"
#include "search/ChoiceList.h"
#include "search/SavedSearchBar.h"
#include "search/SavedSearchRun.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/ListEntries.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Pickers.h"
#include "ui/Screens.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace search {
namespace {

// Caption of the row-0 entry in the three lists and in the owner box; it carries the id 0 in the
// lists and no data in the owner box.
const QString kAny = QStringLiteral("<Any>");

// Makes the bold red caption for a control and passes both to ui::nameControl.
QLabel* label(const QString& text, QWidget* control, QWidget* parent)
{
    auto* lbl = new QLabel(text, parent);
    lbl->setFont(ui::sansBold());
    ui::setForeground(lbl, ui::kCaptionRed);
    ui::nameControl(control, lbl);
    return lbl;
}

// Gives each entry control of the form its object name, white background and a minimum width of
// 2175 twips, converted through ui::twipsToPixels.
template <typename Box> Box* entryBox(const QString& name, QWidget* parent)
{
    auto* box = new Box(parent);
    box->setObjectName(name);
    ui::setBackground(box, ui::kWhite);
    box->setMinimumWidth(ui::twipsToPixels(2175));
    return box;
}

// Collects the id and the shown text of each selected row; with only "<Any>" selected or nothing
// selected the result is empty.
QList<core::PickedEntry> pickedEntries(const QListWidget* list)
{
    QList<core::PickedEntry> entries;
    // The first entry, "<Any>", never counts.
    for (int row = 1; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        if (item->isSelected())
            entries.append({ui::itemData(list, row), item->text()});
    }
    return entries;
}

// Selects every row whose id matches a saved entry, without clearing selections already made; an
// id that is no longer listed selects nothing.
void selectEntries(QListWidget* list, const QList<core::PickedEntry>& entries)
{
    for (const core::PickedEntry& entry : entries) {
        for (int row = 1; row < list->count(); ++row) {
            if (ui::itemData(list, row) == entry.id)
                list->item(row)->setSelected(true);
        }
    }
}

} // namespace

// The "<Any>" entries are added after buildWindow creates the lists and before they are filled, so
// they land at row 0. The city list gets only "<Any>" here and fills when a country is clicked.
frmSearch::frmSearch(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Search"));
    buildWindow();
    ui::addEntry(m_statuses, kAny, 0);
    ui::addEntry(m_countries, kAny, 0);
    ui::addEntry(m_cities, kAny, 0);
    fillCountriesAndStatuses();
    clearPickers();
}

void frmSearch::buildWindow()
{
    ui::setBackground(this, ui::kLightGrey);
    auto* title = new QLabel(QStringLiteral("Enter The Search Criteria "), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(ui::sansBold(9.75));
    ui::setForeground(title, 0xC00000);

    m_clientId = entryBox<QLineEdit>(QStringLiteral("txtClientid"), this);
    m_clientName = entryBox<QLineEdit>(QStringLiteral("txtClientname"), this);
    m_designation = entryBox<QLineEdit>(QStringLiteral("txtDesignation"), this);
    m_company = entryBox<QLineEdit>(QStringLiteral("txtCompany"), this);
    m_companyType = entryBox<QLineEdit>(QStringLiteral("txtCompanytype"), this);
    m_companySize = entryBox<QLineEdit>(QStringLiteral("txtCompanysize"), this);
    m_comments = entryBox<QLineEdit>(QStringLiteral("txtComments"), this);
    m_phone = entryBox<QPlainTextEdit>(QStringLiteral("txtPhone"), this);
    m_email = entryBox<QPlainTextEdit>(QStringLiteral("txtEmailid"), this);
    // Phone and email take several lines but are sized to one line-edit height plus 8 px; Tab
    // moves focus on instead of typing a tab.
    for (QPlainTextEdit* box : {m_phone, m_email}) {
        box->setTabChangesFocus(true);
        box->setFixedHeight(m_clientId->sizeHint().height() + 8);
    }
    m_countries = entryBox<ChoiceList>(QStringLiteral("lstCountry"), this);
    m_cities = entryBox<ChoiceList>(QStringLiteral("lstCity"), this);
    m_statuses = entryBox<ChoiceList>(QStringLiteral("lstStatus"), this);
    m_owner = new QComboBox(this);
    m_owner->setObjectName(QStringLiteral("cmbOwner"));
    for (ChoiceList* list : {m_countries, m_cities, m_statuses}) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Each list is the larger of 645 twips and four text lines plus 6 px high.
        list->setFixedHeight(std::max(ui::twipsToPixels(645), list->fontMetrics().height() * 4 + 6));
    }

    auto* left = new QGridLayout;
    // Caption and control per row of the left column; the spaces in the captions are part of the
    // shown text.
    const std::pair<const char*, QWidget*> leftRows[] = {
        {"Client ID", m_clientId},         {"Client Name", m_clientName},
        {"Designation", m_designation},    {"Company          ", m_company},
        {"Company Type  ", m_companyType}, {"Company Size   ", m_companySize},
        {"Comments", m_comments},          {"Owner", m_owner}};
    int row = 0;
    for (const auto& [text, box] : leftRows) {
        left->addWidget(label(QString::fromLatin1(text), box, this), row, 0);
        left->addWidget(box, row++, 1);
    }
    // The row after the last takes all spare height, so the rows stay packed at the top.
    left->setRowStretch(row, 1);
    left->setColumnStretch(1, 1);

    auto* right = new QGridLayout;
    const std::pair<const char*, QWidget*> rightRows[] = {{"Phone.No", m_phone},
                                                          {"Email ID", m_email},
                                                          {"Country", m_countries},
                                                          {"City", m_cities},
                                                          {"Status", m_statuses}};
    row = 0;
    for (const auto& [text, box] : rightRows) {
        right->addWidget(label(QString::fromLatin1(text), box, this), row, 0, Qt::AlignTop);
        right->addWidget(box, row++, 1);
    }
    right->setRowStretch(row, 1);
    right->setColumnStretch(1, 1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(ui::twipsToPixels(360));
    columns->addLayout(right, 1);

    m_followUpFrom = new ui::DatePicker(this);
    m_followUpFrom->setObjectName(QStringLiteral("dtFUO1"));
    m_followUpTo = new ui::DatePicker(this);
    m_followUpTo->setObjectName(QStringLiteral("dtFUO2"));
    m_lastModifiedFrom = new ui::DatePicker(this);
    m_lastModifiedFrom->setObjectName(QStringLiteral("dtLMO1"));
    m_lastModifiedTo = new ui::DatePicker(this);
    m_lastModifiedTo->setObjectName(QStringLiteral("dtLMO2"));
    auto* ranges = new QGridLayout;
    // One row per range: caption, from picker, a red "and", to picker. The to picker has no
    // caption of its own, so it is named as the caption followed by " and".
    const auto addRange = [&](int at, const QString& caption, ui::DatePicker* from, ui::DatePicker* to) {
        ranges->addWidget(label(caption, from, this), at, 0);
        ranges->addWidget(from, at, 1);
        auto* andLabel = new QLabel(QStringLiteral("and"), this);
        andLabel->setFont(ui::sansBold());
        ui::setForeground(andLabel, 0xFF0000);
        ui::nameControl(to, caption + QStringLiteral(" and"));
        ranges->addWidget(andLabel, at, 2, Qt::AlignCenter);
        ranges->addWidget(to, at, 3);
    };
    addRange(0, QStringLiteral("Follow Up Between"), m_followUpFrom, m_followUpTo);
    addRange(1, QStringLiteral("Last Modified Between"), m_lastModifiedFrom, m_lastModifiedTo);
    // Made after the pickers because each range box keeps pointers to its two pickers.
    m_followUpRange = rangeBox(QStringLiteral("cboFollowUpRange"), m_followUpFrom, m_followUpTo);
    m_lastModifiedRange = rangeBox(QStringLiteral("cboLastModifiedRange"), m_lastModifiedFrom, m_lastModifiedTo);
    ui::nameControl(m_followUpRange, QStringLiteral("Follow Up range"));
    ui::nameControl(m_lastModifiedRange, QStringLiteral("Last Modified range"));
    ranges->addWidget(m_followUpRange, 0, 4);
    ranges->addWidget(m_lastModifiedRange, 1, 4);
    ranges->setColumnStretch(1, 1);
    ranges->setColumnStretch(3, 1);
    ranges->setVerticalSpacing(ui::twipsToPixels(240));

    auto* buttonFrame = new QWidget(this);
    buttonFrame->setObjectName(QStringLiteral("frameButtons"));
    m_reset = new QPushButton(QStringLiteral("&Reset"), buttonFrame);
    m_reset->setObjectName(QStringLiteral("cmdReset"));
    m_search = new QPushButton(QStringLiteral("&Search"), buttonFrame);
    m_search->setObjectName(QStringLiteral("cmdFindresult"));
    m_search->setDefault(true);
    m_close = new QPushButton(QStringLiteral("Cl&ose"), buttonFrame);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout(buttonFrame);
    for (QPushButton* button : {m_reset, m_search, m_close}) {
        button->setFont(ui::sansBold());
        button->setMinimumWidth(ui::twipsToPixels(1215));
        buttons->addStretch(1);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ui::twipsToPixels(360), ui::twipsToPixels(120), ui::twipsToPixels(360),
                               ui::twipsToPixels(240));
    layout->addWidget(title);
    layout->addSpacing(ui::twipsToPixels(360));
    layout->addLayout(columns);
    layout->addSpacing(ui::twipsToPixels(360));
    layout->addLayout(ranges);
    layout->addSpacing(ui::twipsToPixels(240));
    m_savedSearches = new SavedSearchBar(this);
    layout->addWidget(m_savedSearches);
    layout->addSpacing(ui::twipsToPixels(120));
    layout->addWidget(buttonFrame);

    connect(m_countries, &ChoiceList::entryClicked, this, &frmSearch::countryClicked);
    connect(m_reset, &QPushButton::clicked, this, &frmSearch::reset);
    // Close only hides the screen through ui::Screens, so its entries are kept for the next time
    // it is shown.
    connect(m_close, &QPushButton::clicked, this, [] { ui::Screens::hide(ui::Screen::Search); });
    connect(m_search, &QPushButton::clicked, this, &frmSearch::findResults);

    // The design size is 8880 by 7380 twips, grown in either direction when the content's size
    // hint needs more; the window cannot be resized.
    const QSize design(ui::twipsToPixels(8880), ui::twipsToPixels(7380));
    setFixedSize(design.expandedTo(sizeHint()));
}

// Index 0 has no data; each named range carries its core::RelativeRange as an int, which
// rangeChosen, rangeOf and applyRange read back. Any change of index goes to rangeChosen.
QComboBox* frmSearch::rangeBox(const QString& name, ui::DatePicker* from, ui::DatePicker* to)
{
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->addItem(QStringLiteral("Dates as picked"));
    for (core::RelativeRange range : core::relativeRanges())
        box->addItem(core::relativeCaption(range), static_cast<int>(range));
    box->setToolTip(QStringLiteral("A named range is worked out afresh on the day the search runs, also when it is "
                                   "saved"));
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, from, to] { rangeChosen(box, from, to); });
    return box;
}

// A named range is worked out against today and written into both pickers, which are then
// disabled. Choosing "Dates as picked" only enables them again and leaves the dates that the last
// named range put there.
void frmSearch::rangeChosen(QComboBox* box, ui::DatePicker* from, ui::DatePicker* to)
{
    const bool named = box->currentIndex() > 0;
    if (named) {
        const auto range = static_cast<core::RelativeRange>(box->currentData().toInt());
        const auto [first, last] = core::resolveRange(range, core::Clock::today());
        from->setValue(first);
        to->setValue(last);
    }
    from->setEnabled(!named);
    to->setEnabled(!named);
}

// A named range is kept as the range alone with no dates, so it is worked out again whenever it is
// applied; otherwise both picker values are kept as they stand.
core::SavedRange frmSearch::rangeOf(const QComboBox* box, const ui::DatePicker* from, const ui::DatePicker* to) const
{
    if (box->currentIndex() > 0)
        return {std::nullopt, std::nullopt, static_cast<core::RelativeRange>(box->currentData().toInt())};
    return {from->value(), to->value(), std::nullopt};
}

// Selecting a named range's entry changes the index, which calls rangeChosen to fill and lock the
// pickers, so nothing else is needed for it. For picked dates each picker is set, or cleared when
// the saved date is absent.
void frmSearch::applyRange(const core::SavedRange& range, QComboBox* box, ui::DatePicker* from, ui::DatePicker* to)
{
    box->setCurrentIndex(range.relative ? box->findData(static_cast<int>(*range.relative)) : 0);
    if (range.relative)
        return;
    for (const auto& [picker, date] : {std::pair{from, range.from}, std::pair{to, range.to}}) {
        if (date)
            picker->setValue(*date);
        else
            picker->clearValue();
    }
}

// The picked entries are kept with their names as well as their ids, so applySavedCriteria can
// name the ones that are no longer stored.
core::SavedCriteria frmSearch::savedCriteria() const
{
    core::SavedCriteria saved;
    saved.texts = criteria();
    saved.statuses = pickedEntries(m_statuses);
    saved.cities = pickedEntries(m_cities);
    saved.countries = pickedEntries(m_countries);
    saved.followUp = rangeOf(m_followUpRange, m_followUpFrom, m_followUpTo);
    saved.lastModified = rangeOf(m_lastModifiedRange, m_lastModifiedFrom, m_lastModifiedTo);
    saved.owner = savedOwner();
    return saved;
}

// The owner list holds "<Any>", then "Mine", then the accounts.
std::optional<core::SavedOwner> frmSearch::savedOwner() const
{
    const int index = m_owner->currentIndex();
    if (index < 1)
        return std::nullopt;
    if (index == 1)
        return core::SavedOwner{true, {}};
    return core::SavedOwner{false, {m_owner->currentData().toInt(), m_owner->currentText()}};
}

// The account is looked up as qint64, the type fillOwners stores; an account that is not listed
// gives -1, which becomes 0 ("<Any>"). The last check falls back to 0 when the box is too short,
// e.g. "Mine" while only "<Any>" is listed.
void frmSearch::applySavedOwner(const std::optional<core::SavedOwner>& owner)
{
    int index = 0;
    if (owner && owner->mine)
        index = 1;
    else if (owner)
        index = std::max(0, m_owner->findData(static_cast<qint64>(owner->account.id)));
    m_owner->setCurrentIndex(index < m_owner->count() ? index : 0);
}

// Reads on one connection; when that fails the failure is reported and an empty, default-built
// result is returned.
core::KnownEntries frmSearch::knownEntries(const core::SavedCriteria& saved)
{
    core::KnownEntries known;
    ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        known = readKnownEntries(connection, saved);
    });
    return known;
}

// reset() runs first so nothing from earlier entries remains. dropRemovedEntries edits this copy
// of saved, leaving out the picked entries that are not stored any more, and returns the lines to
// show for them. The countries are selected before fillCities, which builds the city list from
// them, and the cities can only be selected after that.
void frmSearch::applySavedCriteria(core::SavedCriteria saved)
{
    reset();
    const QStringList removed = core::dropRemovedEntries(saved, knownEntries(saved));
    const core::SearchCriteria& t = saved.texts;
    const std::pair<QLineEdit*, QString> boxes[] = {{m_clientId, t.clientId},       {m_clientName, t.clientName},
                                                    {m_designation, t.designation}, {m_company, t.company},
                                                    {m_companyType, t.companyType}, {m_companySize, t.companySize},
                                                    {m_comments, t.comments}};
    for (const auto& [box, text] : boxes)
        box->setText(text);
    m_phone->setPlainText(t.phone);
    m_email->setPlainText(t.email);
    selectEntries(m_statuses, saved.statuses);
    selectEntries(m_countries, saved.countries);
    QList<int> countryIds;
    for (const core::PickedEntry& country : saved.countries)
        countryIds << country.id;
    fillCities(countryIds);
    selectEntries(m_cities, saved.cities);
    applyRange(saved.followUp, m_followUpRange, m_followUpFrom, m_followUpTo);
    applyRange(saved.lastModified, m_lastModifiedRange, m_lastModifiedFrom, m_lastModifiedTo);
    applySavedOwner(saved.owner);
    if (!removed.isEmpty())
        ui::MessageBox::show(this, removed.join(u'\n'));
}

// Rebuilds the city list from scratch with "<Any>" at row 0, then appends each country's cities on
// one connection; with no countries only "<Any>" is left.
void frmSearch::fillCities(const QList<int>& countryIds)
{
    m_cities->clear();
    ui::addEntry(m_cities, kAny, 0);
    ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        for (int countryId : countryIds)
            ui::FillCityList(connection, m_cities, static_cast<qint16>(countryId));
    });
}

// Countries, statuses and owners are read on a single connection; when a read fails the failure is
// reported and the lists keep what was added before it.
void frmSearch::fillCountriesAndStatuses()
{
    ui::runReportingFailures(this, [this] {
        data::ConnectionScope connection;
        ui::FillCountryList(connection, m_countries);
        ui::FillStatusList(connection, m_statuses);
        fillOwners(connection);
    });
}

// Order matters: savedOwner and applySavedOwner take index 0 as "<Any>" and index 1 as "Mine".
// "<Any>" gets no data, so criteria() sets no owner for it.
void frmSearch::fillOwners(const data::ConnectionScope& connection)
{
    m_owner->clear();
    m_owner->addItem(kAny);
    // An account no longer stored owns nothing; no account has the number 0.
    m_owner->addItem(QStringLiteral("Mine"), data::readCurrentAccount(connection).userId.value_or(0));
    for (const data::AccountListing& account : data::readAccounts(connection))
        m_owner->addItem(account.userName, static_cast<qint64>(account.userId));
}

// Each picker is set to today and then cleared, leaving all four empty.
void frmSearch::clearPickers()
{
    for (ui::DatePicker* picker : {m_followUpFrom, m_followUpTo, m_lastModifiedFrom, m_lastModifiedTo}) {
        picker->setValue(core::Clock::today());
        picker->clearValue();
    }
}

// Placement happens on the first show only, and only when the screen sits in an MDI frame.
void frmSearch::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!frame)
        return;
    // A fixed frame with only the close box, centred in the workspace.
    // The workspace draws the close box only for a frame that has a system menu.
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    // The frame is fitted to its content and then fixed at that size. setWindowFlags hides a
    // widget, so the frame has to be shown again.
    frame->adjustSize();
    frame->setFixedSize(frame->size());
    centreInWorkspace(frame);
    frame->show();
}

// Centres the frame in its parent. Offsets are clamped at 0, so a frame wider or taller than the
// workspace sits against the top or left edge: a 1000 px frame in an 800 px area gives -100, which
// becomes 0.
void frmSearch::centreInWorkspace(QMdiSubWindow* frame)
{
    if (QWidget* area = frame->parentWidget()) {
        frame->move(std::max(0, (area->width() - frame->width()) / 2),
                    std::max(0, (area->height() - frame->height()) / 2));
    }
}

void frmSearch::keyPressEvent(QKeyEvent* event)
{
    // "Search" is the default button: Enter in any entry that does not use it presses it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_search->click();
        return;
    }
    // Every other key goes to QWidget's own handling.
    QWidget::keyPressEvent(event);
}

// When fewer than two countries are selected the city list is rebuilt from the clicked country
// alone; with more, the clicked country's cities are appended to those already listed.
void frmSearch::countryClicked(int row)
{
    const auto countryId = static_cast<qint16>(ui::itemData(m_countries, row));
    if (m_countries->selectedItems().size() < 2)
        m_cities->clear();
    ui::addEntry(m_cities, kAny, 0);
    ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        ui::FillCityList(connection, m_cities, countryId);
    });
}

// The text entries are cleared and the country and status lists are rebuilt with "<Any>" first.
// fillCountriesAndStatuses also refills the owner box, so its choice goes back to "<Any>". The
// city list is left as it is. Setting the range boxes to index 0 re-enables any locked pickers,
// and the pickers are emptied after that.
void frmSearch::reset()
{
    for (QLineEdit* box :
         {m_clientId, m_clientName, m_designation, m_company, m_companyType, m_companySize, m_comments})
        box->clear();
    m_phone->clear();
    m_email->clear();
    m_countries->clear();
    m_statuses->clear();
    ui::addEntry(m_countries, kAny, 0);
    ui::addEntry(m_statuses, kAny, 0);
    fillCountriesAndStatuses();
    m_followUpRange->setCurrentIndex(0);
    m_lastModifiedRange->setCurrentIndex(0);
    clearPickers();
}

// ownerId is set only when the owner entry carries data: "<Any>" carries none, so the search is
// not limited by owner. "Mine" carries the logged-in account's id, or 0.
core::SearchCriteria frmSearch::criteria() const
{
    core::SearchCriteria c;
    c.clientId = m_clientId->text();
    c.clientName = m_clientName->text();
    c.company = m_company->text();
    c.companyType = m_companyType->text();
    c.companySize = m_companySize->text();
    c.designation = m_designation->text();
    c.email = m_email->toPlainText();
    c.phone = m_phone->toPlainText();
    c.comments = m_comments->text();
    c.statusIds = ui::selectedIds(m_statuses);
    c.cityIds = ui::selectedIds(m_cities);
    c.countryIds = ui::selectedIds(m_countries);
    c.followUpFrom = m_followUpFrom->value();
    c.followUpTo = m_followUpTo->value();
    c.lastModifiedFrom = m_lastModifiedFrom->value();
    c.lastModifiedTo = m_lastModifiedTo->value();
    const QVariant owner = m_owner->currentData();
    if (owner.isValid())
        c.ownerId = owner.toLongLong();
    return c;
}

// When buildSearchRequest refuses the criteria, its message is shown and the screen stays as it
// is. Otherwise the search screen is hidden before the results open, and a request without a
// filter opens the results with a default-built filter.
void frmSearch::findResults()
{
    const core::SearchRequest request = core::buildSearchRequest(criteria());
    if (!request.refusal.isEmpty()) {
        ui::MessageBox::show(this, request.refusal);
        return;
    }
    ui::Screens::hide(ui::Screen::Search);
    frmResults* results = showResults(request.filter.value_or(data::SearchFilter{}));
    // showResults may return null; then there is nothing to maximise or focus.
    if (!results)
        return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(results->parentWidget()))
        frame->showMaximized();
    results->grid()->setFocus();
}

} // namespace search
