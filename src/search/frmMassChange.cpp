/*
 * Changes several selected result rows at once in a dialog. Each part (status, follow-up, city,
 * owner) has a tickbox that enables its controls, and only ticked parts go into the change. After
 * construction, load fills the status, country and owner lists from the database, and choosing a
 * country refills the cities. choice builds the change and returns nothing when no part is ticked
 * or a ticked list has no pick. updateOk runs after every tick or list change and enables OK from
 * that result, and apply passes the rows and the change to changeClients.
 */
#include "search/frmMassChange.h"

#include "core/Clock.h"
#include "data/accounts/AccountTable.h"
#include "data/engine/Connection.h"
#include "search/ResultsMassChange.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/ListEntries.h"
#include "ui/Look.h"
#include "ui/Pickers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace search {
namespace {

// Item data of the "(nobody)" entry in the owner list; choice turns it into an owner change with
// no owner id set.
constexpr int kNobody = -1;

QCheckBox* partBox(const QString& text, const QString& name, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QComboBox* list(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    ui::nameControl(combo, accessibleName);
    return combo;
}

// An index of -1 (no pick) gives nullopt; otherwise the item's data is returned.
std::optional<int> chosenData(const QComboBox* combo)
{
    if (combo->currentIndex() < 0)
        return std::nullopt;
    return ui::itemData(combo, combo->currentIndex());
}

} // namespace

// The constructor reads nothing from the database; load must be called to fill the lists.
frmMassChange::frmMassChange(frmResults* screen, std::vector<int> rows, bool administrator)
    : QDialog(screen), m_screen(screen), m_rows(std::move(rows))
{
    setObjectName(QStringLiteral("frmMassChange"));
    setWindowTitle(QStringLiteral("Change %1 selected clients").arg(m_rows.size()));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls(administrator);
}

void frmMassChange::buildControls(bool administrator)
{
    m_setStatus = partBox(QStringLiteral("&Status:"), QStringLiteral("chkStatus"), this);
    m_status = list(QStringLiteral("cmbStatus"), QStringLiteral("New status"), this);
    m_setFollowUp = partBox(QStringLiteral("&Follow-up:"), QStringLiteral("chkFollowUp"), this);
    m_followUpOn = new ui::DatePicker(this);
    m_followUpOn->setObjectName(QStringLiteral("dtFollowUpOn"));
    m_followUpOn->setCheckBoxVisible(false);
    m_followUpTime = new ui::TimePicker(this);
    m_followUpTime->setObjectName(QStringLiteral("dtFollowUpTime"));
    m_followUpTime->setToolTip(QStringLiteral("Untick to keep each client's own time"));
    m_setCity = partBox(QStringLiteral("&City:"), QStringLiteral("chkCity"), this);
    m_country = list(QStringLiteral("cmbCountry"), QStringLiteral("Country of the new city"), this);
    m_city = list(QStringLiteral("cmbCity"), QStringLiteral("New city"), this);
    m_setOwner = partBox(QStringLiteral("&Owner:"), QStringLiteral("chkOwner"), this);
    m_owner = list(QStringLiteral("cmbOwner"), QStringLiteral("New owner"), this);

    auto* followUp = new QHBoxLayout;
    followUp->addWidget(m_followUpOn);
    followUp->addWidget(m_followUpTime);
    auto* city = new QHBoxLayout;
    city->addWidget(m_country);
    city->addWidget(m_city);
    auto* form = new QFormLayout;
    form->addRow(m_setStatus, m_status);
    form->addRow(m_setFollowUp, followUp);
    form->addRow(m_setCity, city);
    form->addRow(m_setOwner, m_owner);
    // Giving clients another owner is an administrator's work.
    m_setOwner->setVisible(administrator);
    m_owner->setVisible(administrator);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(m_ok, &QPushButton::clicked, this, &frmMassChange::apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QCheckBox* box : {m_setStatus, m_setFollowUp, m_setCity, m_setOwner})
        connect(box, &QCheckBox::toggled, this, &frmMassChange::updateOk);
    for (QComboBox* combo : {m_status, m_city, m_owner})
        connect(combo, &QComboBox::currentIndexChanged, this, &frmMassChange::updateOk);
    // activated comes only from the user's pick, so the setCurrentIndex(-1) in load does not
    // trigger a city read.
    connect(m_country, &QComboBox::activated, this, &frmMassChange::countryChosen);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Nothing is ticked yet, so OK starts disabled.
    updateOk();
}

bool frmMassChange::load()
{
    return ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        ui::FillStatusList(connection, m_status);
        ui::FillCountryList(connection, m_country);
        // The lists start with no pick, so a ticked part stays incomplete until the user chooses.
        m_status->setCurrentIndex(-1);
        m_country->setCurrentIndex(-1);
        m_owner->clear();
        ui::addEntry(m_owner, QStringLiteral("(nobody)"), kNobody);
        if (m_owner->isVisibleTo(this)) {
            for (const data::AccountListing& account : data::readAccounts(connection))
                ui::addEntry(m_owner, account.userName, account.userId);
        }
        m_owner->setCurrentIndex(-1);
        updateOk();
    });
}

void frmMassChange::countryChosen()
{
    // The old country's cities are always cleared. With no country chosen, or a failed read, the
    // list stays empty and a ticked City part cannot be confirmed.
    m_city->clear();
    const std::optional<int> countryId = chosenData(m_country);
    if (countryId) {
        ui::runReportingFailures(this, [&] {
            data::ConnectionScope connection;
            ui::FillCityList(connection, m_city, static_cast<qint16>(*countryId));
        });
    }
    m_city->setCurrentIndex(-1);
    updateOk();
}

std::optional<MassChoice> frmMassChange::choice() const
{
    MassChoice choice;
    // Set on every change, whatever parts are ticked.
    choice.change.lastModifiedOn = core::Clock::today();
    bool any = false;
    if (m_setStatus->isChecked()) {
        const std::optional<int> status = chosenData(m_status);
        if (!status)
            return std::nullopt;
        choice.change.statusId = static_cast<qint16>(*status);
        choice.statusText = m_status->currentText();
        any = true;
    }
    if (m_setFollowUp->isChecked()) {
        // Follow-up has no list to check, so ticking it alone always gives a valid choice.
        choice.change.followUpOn = m_followUpOn->shownDate();
        choice.change.followUpTime = m_followUpTime->value();
        any = true;
    }
    if (m_setCity->isChecked()) {
        const std::optional<int> city = chosenData(m_city);
        if (!city)
            return std::nullopt;
        choice.change.cityId = static_cast<qint16>(*city);
        choice.cityText = m_city->currentText();
        choice.countryText = m_country->currentText();
        any = true;
    }
    // A ticked but hidden owner box is ignored, so non-administrators never change the owner.
    if (m_setOwner->isChecked() && m_setOwner->isVisibleTo(this)) {
        const std::optional<int> owner = chosenData(m_owner);
        if (!owner)
            return std::nullopt;
        choice.change.changesOwner = true;
        // For "(nobody)", changesOwner is set while ownerId and ownerName stay unset.
        if (*owner != kNobody) {
            choice.change.ownerId = *owner;
            choice.ownerName = m_owner->currentText();
        }
        any = true;
    }
    if (!any)
        return std::nullopt;
    return choice;
}

void frmMassChange::updateOk()
{
    m_status->setEnabled(m_setStatus->isChecked());
    m_followUpOn->setEnabled(m_setFollowUp->isChecked());
    m_followUpTime->setEnabled(m_setFollowUp->isChecked());
    m_country->setEnabled(m_setCity->isChecked());
    m_city->setEnabled(m_setCity->isChecked());
    m_owner->setEnabled(m_setOwner->isChecked());
    // OK matches choice exactly. Example: Status ticked with no status picked gives nullopt, and
    // ticking Follow-up as well keeps OK disabled, because the status check returns first.
    m_ok->setEnabled(choice().has_value());
}

void frmMassChange::apply()
{
    const std::optional<MassChoice> chosen = choice();
    if (!chosen)
        return;
    // The box goes once the change has run, whatever its end: what happened is told
    // on the results screen.
    hide();
    changeClients(m_screen, m_rows, *chosen);
    accept();
}

} // namespace search
