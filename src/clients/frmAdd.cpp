/*
 * Lets the user enter a new client and its first interaction, check and save them, and then merge
 * the saved client with a stored look-alike. The constructor builds both framed grids, then fills
 * the country and status lists from the database; choosing a country refills the cities. Saving
 * reads every box into one set of entries and refuses what the checks reject. It then asks about a
 * likely stored duplicate, stores the client and, when a duplicate was found, keeps both
 * identifiers for the merge button. Size and place in the workspace are fixed on the first show.
 */
#include "clients/frmAdd.h"

#include "clients/frmMerge.h"
#include "core/Clock.h"
#include "core/DuplicateCheck.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/NewClient.h"
#include "data/engine/Connection.h"
#include "ui/Failures.h"
#include "ui/ListEntries.h"
#include "ui/LongWork.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Pickers.h"
#include "ui/Screens.h"
#include "ui/TextBoxes.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace clients {
namespace {

// The screen registry knows this window by this value; the object name and the close button both
// go through it.
constexpr ui::Screen kScreen = ui::Screen::AddClient;
// Shown in the notice label at the start and again whenever focus leaves Save, replacing a success
// or merge notice.
const QString kAddNotice = QStringLiteral("Add a new client");

const quint32 kBackground = 0x00E0E0E0;
const quint32 kDarkRed = 0x00000080;
const quint32 kBlack = 0x00000000;
const quint32 kRed = 0x000000FF;
const quint32 kDarkBlue = 0x00C00000;
const quint32 kBlue = 0x00FF0000;
const quint32 kLabelColour = 0x00000040;
const quint32 kWhite = 0x00FFFFFF;
const int kWidthTwips = 9045;
const int kHeightTwips = 8280;

// The label is made without a parent; the grid it is added to hands it to the frame once the frame
// takes the layout.
QLabel* fieldLabel(const QString& text, QWidget* control)
{
    auto* label = new QLabel(text);
    label->setFont(ui::sansBold());
    ui::setForeground(label, kLabelColour);
    ui::nameControl(control, label);
    return label;
}

QLabel* redStar()
{
    auto* star = new QLabel(QStringLiteral("*"));
    star->setFont(ui::sansBold());
    ui::setForeground(star, kRed);
    return star;
}

// The boxes of the client details share one look: white, dark blue bold text.
template <typename Box> Box* detailBox(const QString& name)
{
    auto* box = new Box;
    box->setObjectName(name);
    box->setFont(ui::sansBold());
    ui::setBackground(box, kWhite);
    ui::setForeground(box, kDarkBlue);
    return box;
}

// A multi-line box some lines high (at least, when it may grow); Tab moves on to the
// next control as it does from every other box.
QPlainTextEdit* multiLine(QPlainTextEdit* box, int lines, bool scrollBar, bool grows = false)
{
    box->setTabChangesFocus(true);
    box->setVerticalScrollBarPolicy(scrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Height from the line count: with a line spacing of 16, a frame width of 1 and a document
    // margin of 4, two lines give 2*16 + 2 + 8 = 42 pixels.
    const int frame = 2 * box->frameWidth() + 2 * static_cast<int>(box->document()->documentMargin());
    const int height = lines * box->fontMetrics().lineSpacing() + frame;
    // A growing box gets this height as its least, so the layout may stretch it; any other box is
    // held to exactly this height.
    if (grows)
        box->setMinimumHeight(height);
    else
        box->setFixedHeight(height);
    return box;
}

QComboBox* dropDownList(const QString& name)
{
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    // The user can only pick an item the list was filled with, never type one, so each choice has
    // its item data.
    combo->setEditable(false);
    ui::setSorted(combo, true);
    return combo;
}

QGroupBox* frame(const QString& name, const QString& caption)
{
    auto* box = new QGroupBox(caption);
    box->setObjectName(name);
    // Only the caption is blue; the controls inside bring their own colours.
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, ui::colorFromBgr(kBlue));
    box->setPalette(palette);
    return box;
}

QPushButton* button(const QString& name, const QString& caption, quint32 colour)
{
    auto* cmd = new QPushButton(caption);
    cmd->setObjectName(name);
    cmd->setFont(ui::sansBold());
    ui::setBackground(cmd, colour);
    // Black on dark red cannot be read; the caption is white on both buttons.
    ui::setForeground(cmd, kWhite);
    // Keeps every button at least 1500 twips wide, so a short caption such as Close does not give
    // a narrow button.
    cmd->setMinimumWidth(ui::twipsToPixels(1500));
    return cmd;
}

// The caption's asterisk is drawn again in red by a label lying over it.
class StarOverCaption : public QObject {
public:
    // Parented to the caption, so the filter and its star label are deleted with it.
    StarOverCaption(QLabel* caption, int starPosition)
        : QObject(caption), m_caption(caption), m_star(new QLabel(QStringLiteral("*"), caption)),
          m_position(starPosition)
    {
        m_star->setFont(caption->font());
        ui::setForeground(m_star, kRed);
        m_star->adjustSize();
        caption->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a resize or show of the caption moves the star, since only these change where the
        // centred text lies; returning false lets the caption handle every event as usual.
        if (watched == m_caption && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        return false;
    }

private:
    void place()
    {
        const QFontMetrics metrics(m_caption->font());
        const QString text = m_caption->text();
        // Takes the caption's text as centred: with a width of 400 and text 200 pixels wide, the
        // text starts at 100; if the part before the asterisk is 90 wide, the star goes at 190,
        // centred vertically.
        const int left = (m_caption->width() - metrics.horizontalAdvance(text)) / 2;
        const int x = left + metrics.horizontalAdvance(text.left(m_position));
        m_star->move(x, (m_caption->height() - m_star->height()) / 2);
    }

    QLabel* m_caption;
    QLabel* m_star;
    int m_position;
};

} // namespace

frmAdd::frmAdd(QWidget* parent) : QWidget(parent)
{
    setObjectName(ui::screenName(kScreen));
    setWindowTitle(QStringLiteral("ADD CLIENT"));
    // Only the window is light grey: boxes without a colour of their own would
    // otherwise take it on and look switched off.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::colorFromBgr(kBackground));
    setPalette(palette);
    setAutoFillBackground(true);
    // The controls must exist before loadLists fills the combo boxes and sets the pickers.
    buildControls();
    loadLists();
}

void frmAdd::buildControls()
{
    lbladdstatus = new QLabel(kAddNotice);
    lbladdstatus->setObjectName(QStringLiteral("lbladdstatus"));
    lbladdstatus->setAlignment(Qt::AlignCenter);
    lbladdstatus->setFont(ui::namedFont(QStringLiteral("Arial"), 12, true));
    ui::setForeground(lbladdstatus, kDarkRed);

    lblTitle = new QLabel(QStringLiteral("Fields marked * are mandatory"));
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setFont(ui::sansBold(9.75));
    ui::setForeground(lblTitle, kDarkBlue);
    // The asterisk is found by its index in the caption, so rewording the caption moves the red
    // star with it.
    new StarOverCaption(lblTitle, static_cast<int>(lblTitle->text().indexOf(u'*')));

    cmdSave = button(QStringLiteral("cmdSave"), QStringLiteral("&Save Client"), kDarkRed);
    cmdExit = button(QStringLiteral("cmdExit"), QStringLiteral("Cl&ose"), kRed);
    m_merge = button(QStringLiteral("cmdMerge"), QStringLiteral("&Merge with the Stored Client…"), kDarkBlue);
    // Hidden until a save finds a stored duplicate; offerMerge shows it, and a later save without
    // a duplicate or a finished merge hides it again.
    m_merge->setVisible(false);
    connect(m_merge, &QPushButton::clicked, this, &frmAdd::mergeSavedDuplicate);
    // This screen watches Save's focus through its eventFilter, to bring back the default notice.
    cmdSave->installEventFilter(this);
    connect(cmdSave, &QPushButton::clicked, this, &frmAdd::saveClient);
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        // When this instance is the one the registry holds, it is closed through the registry; any
        // other instance just closes itself.
        if (ui::Screens::find(kScreen) == this)
            ui::Screens::close(kScreen);
        else
            close();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addSpacing(ui::twipsToPixels(600));
    buttons->addWidget(m_merge);
    buttons->addWidget(cmdExit);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ui::twipsToPixels(180), ui::twipsToPixels(120), ui::twipsToPixels(180),
                               ui::twipsToPixels(120));
    layout->addWidget(lbladdstatus);
    layout->addWidget(lblTitle);
    layout->addWidget(buildDetailsFrame());
    // Stretch 1 gives any spare height to the first-interaction frame, where the comments box
    // grows.
    layout->addWidget(buildFirstInteractionFrame(), 1);
    layout->addLayout(buttons);
}

QGroupBox* frmAdd::buildDetailsFrame()
{
    txtEditClientname = detailBox<QLineEdit>(QStringLiteral("txtEditClientname"));
    txtEditPhone = multiLine(detailBox<QPlainTextEdit>(QStringLiteral("txtEditPhone")), 2, false);
    txtEditDesignation = detailBox<QLineEdit>(QStringLiteral("txtEditDesignation"));
    txtEditEmailid = multiLine(detailBox<QPlainTextEdit>(QStringLiteral("txtEditEmailid")), 2, false);
    txtEditCompany = detailBox<QLineEdit>(QStringLiteral("txtEditCompany"));
    txtEditCompanytype = detailBox<QLineEdit>(QStringLiteral("txtEditCompanytype"));
    cmbEditCountry = dropDownList(QStringLiteral("cmbEditCountry"));
    txtEditCompanysize = detailBox<QLineEdit>(QStringLiteral("txtEditCompanysize"));
    cmbEditCity = dropDownList(QStringLiteral("cmbEditCity"));
    txtCompanyDescription = new QPlainTextEdit;
    txtCompanyDescription->setObjectName(QStringLiteral("txtCompanyDescription"));
    multiLine(txtCompanyDescription, 3, true);
    // Connected before loadLists runs, so selecting the default country there fills its cities.
    connect(cmbEditCountry, &QComboBox::currentIndexChanged, this, &frmAdd::refillCities);

    // Two columns of label and control; column 0 holds the red stars of the mandatory fields.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(ui::twipsToPixels(90));
    // Columns: 0 star, 1 label, 2 control, 3 an empty gap of at least 240 twips, 4 label, 5
    // control; only the two control columns take extra width.
    grid->setColumnMinimumWidth(3, ui::twipsToPixels(240));
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(5, 1);
    // Both columns share the width alike, whatever size each kind of control would ask for.
    const auto share = [](QWidget* control) {
        // Ignored makes the layout disregard each control's size hint, so the stretch factors
        // alone split the width; the minimum of 1350 twips keeps a box from shrinking away.
        control->setSizePolicy(QSizePolicy::Ignored, control->sizePolicy().verticalPolicy());
        control->setMinimumWidth(ui::twipsToPixels(1350));
    };
    const auto left = [grid, share](int row, QWidget* control, const QString& label, bool mandatory) {
        share(control);
        if (mandatory)
            grid->addWidget(redStar(), row, 0, Qt::AlignRight);
        grid->addWidget(fieldLabel(label, control), row, 1);
        grid->addWidget(control, row, 2);
    };
    const auto right = [grid, share](int row, QWidget* control, const QString& label) {
        share(control);
        grid->addWidget(fieldLabel(label, control), row, 4);
        grid->addWidget(control, row, 5);
    };
    left(0, txtEditClientname, QStringLiteral("Client Name      :  "), true);
    right(0, txtEditPhone, QStringLiteral("Phone.No     :"));
    left(1, txtEditDesignation, QStringLiteral("Designation      :"), false);
    right(1, txtEditEmailid, QStringLiteral("Email ID       :"));
    // Row 2 has no right-hand control, so Company stands alone on its row.
    left(2, txtEditCompany, QStringLiteral("Company          :"), true);
    left(3, txtEditCompanytype, QStringLiteral("Company Type  :"), false);
    right(3, cmbEditCountry, QStringLiteral("Country        :              "));
    left(4, txtEditCompanysize, QStringLiteral("Company Size   :"), false);
    right(4, cmbEditCity, QStringLiteral("City              :"));
    // The description label spans the star and label columns 0 and 1, and its box spans columns 2
    // to 5, across both halves of the grid.
    grid->addWidget(fieldLabel(QStringLiteral("Company description       :    "), txtCompanyDescription), 5, 0, 1, 2,
                    Qt::AlignTop);
    grid->addWidget(txtCompanyDescription, 5, 2, 1, 4);

    QGroupBox* framedetails = frame(QStringLiteral("framedetails"), QStringLiteral("Client Details"));
    framedetails->setLayout(grid);
    return framedetails;
}

QGroupBox* frmAdd::buildFirstInteractionFrame()
{
    txtComments = new QPlainTextEdit;
    txtComments->setObjectName(QStringLiteral("txtComments"));
    multiLine(txtComments, 4, true, true);
    dtpickerFUO = new ui::DatePicker(nullptr, QStringLiteral("dd/MM/yyyy"));
    dtpickerFUO->setObjectName(QStringLiteral("dtpickerFUO"));
    dtpickertime = new ui::TimePicker(nullptr, QStringLiteral("h:mm AP"));
    dtpickertime->setObjectName(QStringLiteral("dtpickertime"));
    cmbEditStatus = dropDownList(QStringLiteral("cmbEditStatus"));
    // Once clicked, the time picker always holds the time it shows.
    connect(dtpickertime, &ui::TimePicker::clicked, this, [this] { dtpickertime->setCheckBoxVisible(false); });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(ui::twipsToPixels(90));
    // Columns: 0 labels, 1 and 4 controls sharing the width, 2 a gap of at least 240 twips, 3 the
    // time label; the comments box spans columns 1 to 4.
    grid->setColumnMinimumWidth(2, ui::twipsToPixels(240));
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    grid->addWidget(fieldLabel(QStringLiteral("Comments      :      "), txtComments), 0, 0, Qt::AlignTop);
    grid->addWidget(txtComments, 0, 1, 1, 4);
    grid->addWidget(fieldLabel(QStringLiteral("Follow Up Date"), dtpickerFUO), 1, 0);
    grid->addWidget(dtpickerFUO, 1, 1);
    grid->addWidget(fieldLabel(QStringLiteral("Follow Up Time"), dtpickertime), 1, 3);
    grid->addWidget(dtpickertime, 1, 4);
    grid->addWidget(fieldLabel(QStringLiteral("Status          : "), cmbEditStatus), 2, 0);
    grid->addWidget(cmbEditStatus, 2, 1);
    // Row 0 takes all extra height, so only the comments box grows when the frame does.
    grid->setRowStretch(0, 1);

    QGroupBox* frameFUO = frame(QStringLiteral("frameFUO"), QStringLiteral("First Interaction Comments"));
    frameFUO->setLayout(grid);
    return frameFUO;
}

void frmAdd::loadLists()
{
    // A failure is reported and the lists stay empty, but the screen still opens and the pickers
    // are still set below.
    ui::runReportingFailures(this, [this] {
        data::ConnectionScope connection;
        ui::FillCountryList(connection, cmbEditCountry);
        ui::FillStatusList(connection, cmbEditStatus);
    });
    // Selecting the country fills its cities.
    ui::SelectComboItem(cmbEditCountry, QStringLiteral("India"));
    ui::SelectComboItem(cmbEditCity, QStringLiteral("Bangalore"));

    // The pickers show today and now but hold nothing until the user ticks them.
    const QDateTime now = core::Clock::now();
    const QTime time = now.time();
    dtpickerFUO->setValue(now.date());
    dtpickerFUO->clearValue();
    // Drops the milliseconds: at 14:05:37.512 the picker shows 14:05:37.
    dtpickertime->setValue(QTime(time.hour(), time.minute(), time.second()));
    dtpickertime->clearValue();
}

void frmAdd::refillCities(int countryIndex)
{
    // An index of -1 comes when the country list has no selection; the city list is then left as
    // it is.
    if (countryIndex < 0)
        return;
    const auto countryId = static_cast<qint16>(ui::itemData(cmbEditCountry, countryIndex));
    // Emptied first, so the cities of the country chosen before never stay in the list, even when
    // the fill fails.
    cmbEditCity->clear();
    ui::runReportingFailures(this, [this, countryId] {
        data::ConnectionScope connection;
        ui::FillCityList(connection, cmbEditCity, countryId);
    });
}

core::NewClientEntries frmAdd::entries() const
{
    // No selection gives no identifier rather than a cast of -1; the item data is narrowed to
    // qint16.
    const auto chosenId = [](const QComboBox* combo) -> std::optional<qint16> {
        if (combo->currentIndex() < 0)
            return std::nullopt;
        return static_cast<qint16>(ui::itemData(combo, combo->currentIndex()));
    };
    core::NewClientEntries e;
    e.clientName = txtEditClientname->text();
    e.phone = ui::boxText(txtEditPhone);
    e.designation = txtEditDesignation->text();
    e.email = ui::boxText(txtEditEmailid);
    e.company = txtEditCompany->text();
    e.companyType = txtEditCompanytype->text();
    e.companySize = txtEditCompanysize->text();
    e.companyDescription = ui::boxText(txtCompanyDescription);
    e.comments = ui::boxText(txtComments);
    // The identifiers travel with the entries the user picked, so two statuses or two
    // cities of the same name cannot be confused.
    e.statusId = chosenId(cmbEditStatus);
    e.cityId = chosenId(cmbEditCity);
    e.followUpDate = dtpickerFUO->value();
    e.followUpTime = dtpickertime->value();
    return e;
}

void frmAdd::saveClient()
{
    // The user and time are taken once, before the checks, so the stored client carries the moment
    // Save was pressed.
    const core::LogStamp stamp = core::stampAt(data::CurrentUser().userName, core::Clock::now());
    const core::NewClientEntries typed = entries();
    // A refusal carries a message and the field it concerns; controlFor turns the field into the
    // control that gets the focus.
    if (const auto refusal = core::checkNewClient(typed)) {
        ui::MessageBox::show(this, refusal->message);
        controlFor(refusal->field)->setFocus();
        return;
    }
    // A likely duplicate is named before anything is stored; the user decides.
    std::optional<core::StoredDuplicate> duplicate;
    // If looking for a duplicate fails, the failure is reported and nothing is saved.
    if (!ui::runReportingFailures(this, [&] { duplicate = core::findStoredDuplicate(typed); }))
        return;
    // Any answer but Ok leaves the entries unsaved on the screen.
    if (duplicate && ui::MessageBox::show(this, core::duplicateQuestion(*duplicate),
                                          ui::MessageBox::Buttons::SaveAnywayCancel) != ui::MessageBox::Answer::Ok)
        return;
    const data::NewClient client = core::buildNewClient(typed, stamp);
    qint64 savedId = 0;
    // On a failure every typed value stays on the screen for another try.
    if (!ui::saveReportingFailures(this, [&client, &savedId] { savedId = data::addClient(client); }))
        return;
    showNotice(QStringLiteral("Client added successfully"), kBlack);
    // The boxes are cleared only after a successful save; a found duplicate's identifier outlives
    // them for the merge.
    ui::ClearTextBoxes(this);
    // A save without a duplicate hides a merge button left from an earlier save, so it never
    // points at an older pair.
    if (duplicate)
        offerMerge(duplicate->clientId, savedId);
    else
        m_merge->setVisible(false);
}

void frmAdd::offerMerge(qint64 storedId, qint64 savedId)
{
    // Both identifiers stay here until the next offer, for mergeSavedDuplicate to read. Tooltip
    // example: saved 57 and stored 12 give "Makes client 57, just added, and client 12 one".
    m_storedDuplicate = storedId;
    m_savedDuplicate = savedId;
    m_merge->setToolTip(QStringLiteral("Makes client %1, just added, and client %2 one").arg(savedId).arg(storedId));
    m_merge->setVisible(true);
}

void frmAdd::mergeSavedDuplicate()
{
    // The merge view is parented to this screen; when its load fails it is deleted later and
    // nothing else happens.
    auto* view = new frmMerge(m_storedDuplicate, m_savedDuplicate, this);
    if (!view->load()) {
        view->deleteLater();
        return;
    }
    // Only the kept identifier is shown; the signal's second identifier is not used.
    connect(view, &frmMerge::merged, this, [this](qint64 keptId, qint64) {
        m_merge->setVisible(false);
        showNotice(QStringLiteral("Clients merged into client %1").arg(keptId), kBlack);
    });
    ui::Screens::runModal(view);
}

QWidget* frmAdd::controlFor(core::NewClientField field) const
{
    switch (field) {
    case core::NewClientField::ClientName:
        return txtEditClientname;
    case core::NewClientField::Company:
        return txtEditCompany;
    case core::NewClientField::City:
        return cmbEditCity;
    }
    // Reached only for a value outside the listed fields; the client name box then takes the
    // focus.
    return txtEditClientname;
}

void frmAdd::showNotice(const QString& text, quint32 colour)
{
    lbladdstatus->setText(text);
    ui::setForeground(lbladdstatus, colour);
}

bool frmAdd::event(QEvent* event)
{
    // A fixed border without minimise and maximise buttons, set while the frame the
    // workspace gave the screen is not yet shown.
    if (event->type() == QEvent::ParentChange) {
        // Only a subwindow frame gets these flags; as a top-level window the screen keeps its own.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    return QWidget::event(event);
}

bool frmAdd::eventFilter(QObject* watched, QEvent* event)
{
    // The success notice stays until the focus leaves the Save button.
    if (watched == cmdSave && event->type() == QEvent::FocusOut)
        showNotice(kAddNotice, kDarkRed);
    return QWidget::eventFilter(watched, event);
}

void frmAdd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Fitted and centred on the first show only, so a later show leaves the window where it was.
    if (!m_placed) {
        m_placed = true;
        fitAndCentre();
    }
}

void frmAdd::fitAndCentre()
{
    // The window keeps its designed size unless the desktop's fonts need more room.
    const QSize designed(ui::twipsToPixels(kWidthTwips), ui::twipsToPixels(kHeightTwips));
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub) {
        // Outside a workspace the screen itself gets the designed size.
        setFixedSize(designed.expandedTo(minimumSizeHint()));
        return;
    }
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int title = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    // The frame adds a border on each side, and a title bar plus a bottom border: with border 4
    // and title 22 that is 8 by 26, so a designed 600 by 550 leaves 592 by 524 inside, unless the
    // minimum size hint is larger.
    const QSize frameExtra(2 * border, title + border);
    const QSize content = (designed - frameExtra).expandedTo(minimumSizeHint());
    setFixedSize(content);
    // The subwindow is fixed too, so its outer size matches the designed size and it cannot be
    // resized.
    sub->setFixedSize(content + frameExtra);
    if (QMdiArea* area = sub->mdiArea()) {
        const QSize room = area->viewport()->size();
        // Centred in the visible viewport: a 1000 by 700 area and a 600 by 550 window give (200,
        // 75).
        sub->move((room.width() - sub->width()) / 2, (room.height() - sub->height()) / 2);
    }
}

} // namespace clients
