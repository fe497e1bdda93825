/*
 * Shows the user's saved searches in a combo box on the search screen, with buttons to save the
 * screen's current criteria under a name and to delete the chosen entry. Item 0 of the combo is
 * always a placeholder, so combo index i stands for m_searches[i - 1]; reload rebuilds both
 * together and shown() depends on that offset. open decodes the stored criteria text and hands it
 * to the screen, while saveAs encodes the screen's criteria and writes them. Each database call
 * runs inside its own connection scope, and its failures are reported to the user. Every
 * successful save or delete ends with a reload.
 */
#include "search/SavedSearchBar.h"

#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "search/frmSearch.h"
#include "ui/Failures.h"
#include "ui/LongWork.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace search {
namespace {

// Occupies index 0 and is never a search, so shown() reads index 0 as nothing chosen.
const QString kChoose = QStringLiteral("<Choose a saved search>");

// Asks for the name and, for administrators, whether everyone gets the search.
bool askName(QWidget* parent, const QString& suggested, QString& name, bool& forEveryone)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgSaveSearch"));
    dialog.setWindowTitle(QStringLiteral("Save Search"));
    auto* nameBox = new QLineEdit(suggested, &dialog);
    nameBox->setObjectName(QStringLiteral("txtSearchName"));
    auto* everyone = new QCheckBox(QStringLiteral("For &everyone"), &dialog);
    everyone->setObjectName(QStringLiteral("chkEveryone"));
    // For non-administrators the box stays unticked and disabled; saveAs checks the same rule
    // again, so a ticked box alone grants nothing.
    everyone->setEnabled(data::CurrentUser().administrator);
    everyone->setToolTip(QStringLiteral("Administrators may save searches that every user sees."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QFormLayout(&dialog);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), &dialog);
    nameLabel->setBuddy(nameBox);
    layout->addRow(nameLabel, nameBox);
    layout->addRow(everyone);
    layout->addRow(buttons);
    // On cancel, name and forEveryone are left as the caller passed them and false is returned.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = nameBox->text();
    forEveryone = everyone->isChecked();
    return true;
}

} // namespace

QString savedSearchCaption(const data::SavedSearch& search)
{
    // Example: a search named "Leads" that is for everyone is listed as "Leads (everyone)".
    return search.forEveryone() ? search.name + QStringLiteral(" (everyone)") : search.name;
}

SavedSearchBar::SavedSearchBar(frmSearch* screen) : QWidget(screen), m_screen(screen)
{
    setObjectName(QStringLiteral("savedSearches"));
    auto* caption = new QLabel(QStringLiteral("Sa&ved Searches"), this);
    caption->setFont(ui::sansBold());
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cboSaved"));
    m_list->setMinimumContentsLength(24);
    caption->setBuddy(m_list);
    ui::nameControl(m_list, caption);
    m_save = new QPushButton(QStringLiteral("Sav&e Search…"), this);
    m_save->setObjectName(QStringLiteral("cmdSaveSearch"));
    m_delete = new QPushButton(QStringLiteral("De&lete"), this);
    m_delete->setObjectName(QStringLiteral("cmdDeleteSearch"));
    m_delete->setToolTip(QStringLiteral("Deletes the saved search chosen in the list"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_save);
    layout->addWidget(m_delete);
    // activated is emitted only when the user picks an item, so the programmatic selections in
    // reload and saveAs do not refill the screen.
    connect(m_list, &QComboBox::activated, this, &SavedSearchBar::open);
    connect(m_save, &QPushButton::clicked, this, &SavedSearchBar::askAndSave);
    connect(m_delete, &QPushButton::clicked, this, &SavedSearchBar::deleteShown);
    // The list is read while the bar is being built; if that read fails, the combo stays empty and
    // shown() returns nullptr.
    reload();
}

void SavedSearchBar::reload()
{
    std::vector<data::SavedSearch> searches;
    // When the read fails, the method returns before the combo or m_searches changes, so the two
    // stay matched.
    if (!ui::runReportingFailures(this, [&] {
            data::ConnectionScope connection;
            searches = data::readSavedSearches(connection, data::CurrentUser().userName);
        }))
        return;
    m_searches = std::move(searches);
    // Blocks the combo's signals while it is emptied and refilled, so nothing connected to it
    // reacts to the in-between states. Once refilled, the placeholder is selected.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    m_list->addItem(kChoose);
    for (const data::SavedSearch& search : m_searches)
        m_list->addItem(savedSearchCaption(search));
}

const data::SavedSearch* SavedSearchBar::shown() const
{
    const int index = m_list->currentIndex();
    // Example: with 3 searches, indexes 1 to 3 map to m_searches[0] to m_searches[2]. Index 0 (the
    // placeholder) and -1 (an empty combo) return nullptr.
    if (index < 1 || index > static_cast<int>(m_searches.size()))
        return nullptr;
    return &m_searches[static_cast<std::size_t>(index - 1)];
}

void SavedSearchBar::open(int index)
{
    // Selecting the index here lets callers open a search by position as well as through the
    // combo.
    m_list->setCurrentIndex(index);
    const data::SavedSearch* search = shown();
    if (!search)
        return;
    QString problem;
    // A non-empty problem means only part of the text could be read. The user is told, and
    // whatever was read is still applied to the screen.
    const core::SavedCriteria saved = core::criteriaFromText(search->criteria.toUtf8(), &problem);
    if (!problem.isEmpty())
        ui::MessageBox::show(
            this, QStringLiteral("The saved search \"%1\" could not be read whole. %2").arg(search->name, problem));
    m_screen->applySavedCriteria(saved);
}

bool SavedSearchBar::saveAs(const QString& typedName, bool forEveryone)
{
    const QString name = typedName.trimmed();
    if (name.isEmpty()) {
        ui::MessageBox::show(this, QStringLiteral("Please enter a name for the search."));
        return false;
    }
    if (forEveryone && !data::CurrentUser().administrator) {
        ui::MessageBox::show(this, QStringLiteral("Only administrators may save searches for everyone."));
        return false;
    }
    // A search for everyone is written with an empty owner name; the reselect loop below matches
    // on owner in this same form.
    const QString owner = forEveryone ? QString() : data::CurrentUser().userName;
    const QString criteria = QString::fromUtf8(core::criteriaToText(m_screen->savedCriteria()));
    if (!ui::saveReportingFailures(this, [&] {
            data::ConnectionScope connection;
            data::saveSearch(connection, name, owner, criteria);
        }))
        return false;
    // After the list is read again, the entry just saved is selected by name and owner. The loop
    // does not stop at the first match, so if several match, the last one is selected.
    reload();
    for (std::size_t i = 0; i < m_searches.size(); ++i) {
        if (m_searches[i].name == name && m_searches[i].ownerName == owner)
            m_list->setCurrentIndex(static_cast<int>(i) + 1);
    }
    return true;
}

void SavedSearchBar::askAndSave()
{
    // Offers the shown search's name as the default, so saving again under that name takes one
    // step.
    const data::SavedSearch* current = shown();
    QString name;
    bool forEveryone = false;
    if (askName(this, current ? current->name : QString(), name, forEveryone))
        saveAs(name, forEveryone);
}

void SavedSearchBar::deleteShown()
{
    const data::SavedSearch* search = shown();
    if (!search) {
        ui::MessageBox::show(this, QStringLiteral("Choose the saved search to delete in the list first."));
        return;
    }
    // search points into m_searches and is valid only until the next reload.
    if (search->forEveryone() && !data::CurrentUser().administrator) {
        ui::MessageBox::show(this, QStringLiteral("Only administrators may delete searches saved for everyone."));
        return;
    }
    if (ui::MessageBox::show(this, QStringLiteral("Delete the saved search \"%1\"?").arg(search->name),
                             ui::MessageBox::Buttons::YesNo) != ui::MessageBox::Answer::Yes)
        return;
    // The id is copied because reload replaces m_searches, which leaves search dangling.
    const qint64 id = search->id;
    if (ui::saveReportingFailures(this, [id] {
            data::ConnectionScope connection;
            data::deleteSavedSearch(connection, id);
        }))
        reload();
}

} // namespace search
