/*
 * Shows one client's details in read-only boxes laid over the controls used for editing. stack
 * puts each display box on top of its combo or picker in the same grid cell. showViewMode disables
 * the panel, gives every box a flat look and raises the covers. fillFromRow copies the cells of
 * one results-grid row into the boxes and the pickers. It also shows the row's owner and, through
 * the ID box's textChanged handler, the provisional-ID caption. The company description is filled
 * separately, and m_descriptionRead records whether it has been.
 */
#include "search/DetailsPanel.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "data/offline/LocalCopy.h"
#include "search/ResultsGrid.h"
#include "ui/Grid.h"
#include "ui/ListEntries.h"
#include "ui/Look.h"
#include "ui/Pickers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace search {
namespace {

constexpr quint32 kDarkBlue = 0xC00000;
constexpr quint32 kHeadingRed = 0x000080;

QFont labelFont()
{
    return ui::namedFont(QStringLiteral("Microsoft Sans Serif"), 8.25, true);
}

// A dashed grey rule beside the "Interaction Details" heading.
QFrame* dashedRule(QWidget* parent)
{
    // The frame is two pixels high and shows only its top border, drawn as a dashed line.
    auto* rule = new QFrame(parent);
    rule->setFixedHeight(2);
    rule->setStyleSheet(QStringLiteral("border: none; border-top: 1px dashed #808080;"));
    return rule;
}

// Puts the covering display box over the edit-mode control in one layout cell.
void stack(QGridLayout* layout, int row, int col, QWidget* cover, QWidget* under)
{
    // The edit control is added first and the cover raised last, so the cover is on top whatever
    // order the layout paints in. Both are fixed to the edit control's natural height, so neither
    // one sticks out.
    layout->addWidget(under, row, col);
    layout->addWidget(cover, row, col);
    // Exactly as tall as what it covers, so no edge of the edit control shows.
    cover->setFixedHeight(under->sizeHint().height());
    under->setFixedHeight(under->sizeHint().height());
    cover->raise();
}

// An empty cell leaves the picker without a value; what it shows then is what a
// tick would give, so it must be the present and not the previous client's follow-up.
template <typename Picker, typename Value>
void showInPicker(Picker* picker, const std::optional<Value>& value, const Value& present)
{
    // If the cell is empty, the picker is first set to the present and then cleared. A later tick
    // then gives the present rather than whatever the previous client left in it.
    picker->setValue(value.value_or(present));
    if (!value)
        picker->clearValue();
}

} // namespace

// Every widget gets the light grey background. Only a QLineEdit or QPlainTextEdit loses its frame,
// because qobject_cast returns null for any other type.
void setFlatLook(QWidget* box)
{
    ui::setBackground(box, ui::kLightGrey);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setFrame(false);
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(box))
        multi->setFrameShape(QFrame::NoFrame);
}

DetailsPanel::DetailsPanel(QWidget* parent) : QGroupBox(QStringLiteral("Details"), parent)
{
    setObjectName(QStringLiteral("frameDetails"));
    setFlat(true);
    setFont(ui::sansBold());
    ui::setForeground(this, kDarkBlue);

    m_frameClientId = new QFrame(this);
    m_frameClientId->setObjectName(QStringLiteral("frameClientId"));
    // The whole ID row is disabled and the box is also read-only, so the client number is never
    // edited here.
    m_frameClientId->setEnabled(false);
    m_clientId = displayBox(QStringLiteral("txtEditClientid"));
    m_clientId->setParent(m_frameClientId);
    m_clientId->setReadOnly(true);
    auto* clientIdLabel = fieldLabel(QStringLiteral("Client ID :"), m_clientId);
    clientIdLabel->setParent(m_frameClientId);
    clientIdLabel->setFont(ui::sansBold());
    auto* idRow = new QHBoxLayout(m_frameClientId);
    idRow->setContentsMargins(0, 0, 0, 0);
    idRow->addWidget(clientIdLabel);
    idRow->addWidget(m_clientId);
    // A client added offline has only the desk's provisional number until the server
    // gives it its own: the box keeps the number (the panel's key), the user reads this.
    m_provisionalId = new QLabel(provisionalClientCaption(), m_frameClientId);
    m_provisionalId->setObjectName(QStringLiteral("lblProvisionalId"));
    m_provisionalId->hide();
    idRow->addWidget(m_provisionalId);
    // Only visibility changes; the box keeps the number as text. For example, when fillFromRow
    // sets a provisional number, the box is hidden and the caption is shown instead.
    connect(m_clientId, &QLineEdit::textChanged, this, [this](const QString& id) {
        const bool provisional = data::offline::isProvisionalClientId(id.toLongLong());
        m_clientId->setVisible(!provisional);
        m_provisionalId->setVisible(provisional);
    });
    m_owner = new QLabel(m_frameClientId);
    m_owner->setObjectName(QStringLiteral("lblOwner"));
    idRow->addWidget(m_owner);

    m_clientName = displayBox(QStringLiteral("txtEditClientname"));
    m_designation = displayBox(QStringLiteral("txtEditDesignation"));
    m_company = displayBox(QStringLiteral("txtEditCompany"));
    m_companyType = displayBox(QStringLiteral("txtEditCompanytype"));
    m_companySize = displayBox(QStringLiteral("txtEditCompanysize"));
    m_phone = multiLineBox(QStringLiteral("txtEditPhone"));
    m_email = multiLineBox(QStringLiteral("txtEditEmailid"));
    m_country = displayBox(QStringLiteral("txteditCountry"));
    m_city = displayBox(QStringLiteral("txtEditcity"));
    m_status = displayBox(QStringLiteral("txtEditStatus"));
    m_lastModified = displayBox(QStringLiteral("txteditLMO"));
    m_followUp = displayBox(QStringLiteral("txteditFUO"));
    m_followUpTime = displayBox(QStringLiteral("txtFUOtime"));
    m_description = multiLineBox(QStringLiteral("txtCompanyDescription"));
    m_description->setReadOnly(true);
    m_cmbCountry = editCombo(QStringLiteral("cmbEditCountry"));
    m_cmbCity = editCombo(QStringLiteral("cmbEditCity"));
    m_cmbStatus = editCombo(QStringLiteral("cmbEditStatus"));
    m_dtFollowUp = new ui::DatePicker(this, QStringLiteral("dd MMM yyyy"));
    m_dtFollowUp->setObjectName(QStringLiteral("dtFUO"));
    m_dtFollowUpTime = new ui::TimePicker(this, QStringLiteral("h:mm AP"));
    m_dtFollowUpTime->setObjectName(QStringLiteral("dtFUOtime"));
    // The phone and e-mail boxes get the same fixed height, so the two rows of the right column
    // line up.
    for (QWidget* multi : {static_cast<QWidget*>(m_phone), static_cast<QWidget*>(m_email)})
        multi->setFixedHeight(ui::twipsToPixels(555));
    m_description->setFixedHeight(ui::twipsToPixels(855));

    // Client's own fields: two columns side by side, each with its own row heights.
    auto* left = new QGridLayout;
    left->addWidget(fieldLabel(QStringLiteral("Client Name      :  "), m_clientName), 0, 0);
    left->addWidget(m_clientName, 0, 1);
    left->addWidget(fieldLabel(QStringLiteral("Designation      :"), m_designation), 1, 0);
    left->addWidget(m_designation, 1, 1);
    left->addWidget(fieldLabel(QStringLiteral("Company          :"), m_company), 2, 0);
    left->addWidget(m_company, 2, 1);
    left->addWidget(fieldLabel(QStringLiteral("Company Type  :"), m_companyType), 3, 0);
    left->addWidget(m_companyType, 3, 1);
    left->addWidget(fieldLabel(QStringLiteral("Company Size   :"), m_companySize), 4, 0);
    left->addWidget(m_companySize, 4, 1);
    left->setColumnStretch(1, 1);

    auto* right = new QGridLayout;
    right->addWidget(fieldLabel(QStringLiteral("Phone.No         :"), m_phone), 0, 0, Qt::AlignTop);
    right->addWidget(m_phone, 0, 1);
    right->addWidget(fieldLabel(QStringLiteral("Email ID           :"), m_email), 1, 0, Qt::AlignTop);
    right->addWidget(m_email, 1, 1);
    right->addWidget(fieldLabel(QStringLiteral("Country            :              "), m_country), 2, 0);
    // Country and City each put a display box over a combo, which is shown in edit mode.
    stack(right, 2, 1, m_country, m_cmbCountry);
    right->addWidget(fieldLabel(QStringLiteral("City                  :"), m_city), 3, 0);
    stack(right, 3, 1, m_city, m_cmbCity);
    right->setColumnStretch(1, 1);
    // The empty fifth row takes any spare height, so the four right-hand rows stay packed at the
    // top beside the left column.
    right->setRowStretch(4, 1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(ui::twipsToPixels(240));
    columns->addLayout(right, 1);

    auto* descriptionLabel = fieldLabel(QStringLiteral("Company Description"), m_description);
    descriptionLabel->setFont(ui::sansBold());

    auto* heading = new QLabel(QStringLiteral("              Interaction Details"), this);
    heading->setFont(labelFont());
    ui::setForeground(heading, kHeadingRed);
    auto* headingRow = new QHBoxLayout;
    // A rule with equal stretch on each side keeps the heading centred between them.
    headingRow->addWidget(dashedRule(this), 1);
    headingRow->addWidget(heading);
    headingRow->addWidget(dashedRule(this), 1);

    auto* interaction = new QGridLayout;
    interaction->addWidget(fieldLabel(QStringLiteral("Status              : "), m_status), 0, 0);
    // Status and both follow-up cells are stacked the same way as Country and City. Last Modified
    // has no edit control under it.
    stack(interaction, 0, 1, m_status, m_cmbStatus);
    interaction->addWidget(fieldLabel(QStringLiteral("Last Modified    :"), m_lastModified), 0, 2);
    interaction->addWidget(m_lastModified, 0, 3);
    interaction->addWidget(fieldLabel(QStringLiteral("Follow Up Date :"), m_followUp), 1, 0);
    stack(interaction, 1, 1, m_followUp, m_dtFollowUp);
    interaction->addWidget(fieldLabel(QStringLiteral("Follow Up Time :"), m_followUpTime), 1, 2);
    stack(interaction, 1, 3, m_followUpTime, m_dtFollowUpTime);
    interaction->setColumnStretch(1, 1);
    interaction->setColumnStretch(3, 1);
    interaction->setColumnMinimumWidth(2, 0);

    auto* layout = new QVBoxLayout(this);
    // The ID row sits centred above the two columns, not stretched across the width.
    layout->addWidget(m_frameClientId, 0, Qt::AlignHCenter);
    layout->addLayout(columns);
    layout->addWidget(descriptionLabel);
    layout->addWidget(m_description);
    layout->addSpacing(ui::twipsToPixels(120));
    layout->addLayout(headingRow);
    layout->addLayout(interaction);
    layout->addStretch(1);

    // The panel always starts in view mode: disabled, flat, with the covers raised.
    showViewMode();
}

// Every display box is a child of the panel with a minimum width, so the columns cannot collapse
// when their text is empty.
QLineEdit* DetailsPanel::displayBox(const QString& name)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    box->setFont(ui::sansBold());
    ui::setForeground(box, kDarkBlue);
    box->setMinimumWidth(ui::twipsToPixels(1500));
    return box;
}

// Tab moves on to the next field instead of typing a tab into the phone, e-mail or description
// text.
QPlainTextEdit* DetailsPanel::multiLineBox(const QString& name)
{
    auto* box = new QPlainTextEdit(this);
    box->setObjectName(name);
    box->setFont(ui::sansBold());
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setTabChangesFocus(true);
    ui::setForeground(box, kDarkBlue);
    return box;
}

QComboBox* DetailsPanel::editCombo(const QString& name)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(name);
    ui::setSorted(combo, true);
    ui::setBackground(combo, 0xC0FFFF);
    // The combo never takes keyboard focus, so Tab passes over it.
    combo->setFocusPolicy(Qt::NoFocus);
    return combo;
}

QLabel* DetailsPanel::fieldLabel(const QString& text, QWidget* control)
{
    // The label is made a child of the panel. A caller may give it a new parent, as the Client ID
    // row does.
    auto* label = new QLabel(text, this);
    label->setFont(labelFont());
    ui::setForeground(label, ui::kCaptionRed);
    // The control and its caption are passed together to ui::nameControl.
    ui::nameControl(control, label);
    return label;
}

QList<QWidget*> DetailsPanel::textBoxes() const
{
    // These are the fifteen boxes that showViewMode flattens. The combos and pickers are not among
    // them.
    return {m_clientId,    m_clientName,   m_designation, m_company,      m_companyType,
            m_companySize, m_phone,        m_email,       m_country,      m_city,
            m_status,      m_lastModified, m_followUp,    m_followUpTime, m_description};
}

QList<QWidget*> DetailsPanel::coveringBoxes() const
{
    // These boxes are made visible and raised above everything else each time view mode is shown.
    return {m_country, m_city, m_status, m_followUp, m_lastModified, m_followUpTime};
}

void DetailsPanel::fillFromRow(const ui::Grid* grid, int row, int timeRow)
{
    // Every field is read from the given row except the follow-up time text. That text comes from
    // timeRow, while the time picker is still filled from row.
    const auto cell = [grid, row](int col) {
        return grid->textMatrix(row, col);
    };
    m_clientId->setText(cell(ResultColumn::ClientId));
    m_clientName->setText(cell(ResultColumn::ClientName));
    m_status->setText(cell(ResultColumn::Status));
    const auto followUp = readGridDate(cell(ResultColumn::FollowUpOn));
    m_followUp->setText(core::formatDayMonthName(followUp));
    m_followUpTime->setText(grid->textMatrix(timeRow, ResultColumn::FollowUpTime));
    // The present time is cut to whole minutes, so 14:37:52 becomes 14:37 before it serves as the
    // picker's fallback.
    const QTime now = core::Clock::timeOfDay();
    showInPicker(m_dtFollowUpTime, readGridTime(cell(ResultColumn::FollowUpTime)), QTime(now.hour(), now.minute()));
    m_lastModified->setText(core::formatDayMonthName(readGridDate(cell(ResultColumn::LastModifiedOn))));
    showInPicker(m_dtFollowUp, followUp, core::Clock::today());
    m_designation->setText(cell(ResultColumn::Designation));
    m_email->setPlainText(cell(ResultColumn::Email));
    m_phone->setPlainText(cell(ResultColumn::Phone));
    m_city->setText(cell(ResultColumn::City));
    m_country->setText(cell(ResultColumn::Country));
    m_company->setText(cell(ResultColumn::Company));
    m_companyType->setText(cell(ResultColumn::CompanyType));
    m_companySize->setText(cell(ResultColumn::CompanySize));
    // Grid row r takes its owner note from model row r-1, and row 0 has no owner. An empty note is
    // shown as "nobody".
    const QString owner = row > 0 ? grid->gridModel()->rowNote(row - 1, kOwnerNote) : QString();
    m_owner->setText(QStringLiteral("Owner : ") + (owner.isEmpty() ? QStringLiteral("nobody") : owner));
}

void DetailsPanel::setCompanyDescription(const QString& text)
{
    m_description->setPlainText(text);
    // The flag records that the description has been filled for the shown client.
    // forgetCompanyDescription clears it again.
    m_descriptionRead = true;
}

void DetailsPanel::forgetCompanyDescription()
{
    m_description->clear();
    m_descriptionRead = false;
}

void DetailsPanel::showViewMode()
{
    // Disabling the panel makes every child read-only at once. Raising the covers hides the combos
    // and pickers beneath them.
    setEnabled(false);
    for (QWidget* box : textBoxes())
        setFlatLook(box);
    for (QWidget* box : coveringBoxes()) {
        box->setVisible(true);
        box->raise();
    }
}

} // namespace search
