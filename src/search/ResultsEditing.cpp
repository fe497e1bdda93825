/*
 * Runs the results screen's edit mode for the client shown in the details panel. ResultsEditing
 * wires the Edit, Reset, Update, Add Comments and Delete buttons, and copies each typed change
 * into the client's grid row as it happens. Entering edit mode records the follow-up, the panel
 * values and the grid row as they stood; updateDetails builds the log block and calls save, which
 * loops on a version conflict, asking the user and retrying with the newer version and the
 * edit-time values as a base. The row always follows the panel's own client through shownRow
 * rather than the bare selection, and its version note moves only after a write.
 */
#include "search/ResultsEditing.h"

#include "clients/frmUpdateComments.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "search/DetailsPanel.h"
#include "search/ResultsConflict.h"
#include "search/ResultsDelete.h"
#include "search/ResultsGrid.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/GridModel.h"
#include "ui/ListEntries.h"
#include "ui/LogView.h"
#include "ui/LongWork.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Pickers.h"
#include "ui/Screens.h"
#include "ui/TextBoxes.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace search {
namespace {

// The edit-mode counterpart of setFlatLook: light-yellow background, reachable by Tab and click,
// and the frame drawn again.
void setEditLook(QWidget* box)
{
    ui::setBackground(box, ui::kLightYellow);
    box->setFocusPolicy(Qt::StrongFocus);
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->setFrame(true);
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(box)) {
        multi->setFrameShape(QFrame::StyledPanel);
        multi->setFrameShadow(QFrame::Sunken);
    }
}

// Either box kind gives its text, multi-line boxes through ui::boxText; any other widget gives an
// empty string.
QString plainText(const QWidget* box)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (const auto* multi = qobject_cast<const QPlainTextEdit*>(box))
        return ui::boxText(multi);
    return QString();
}

void setPlainText(QWidget* box, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setText(text);
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(box))
        multi->setPlainText(text);
}

// The current item's data as a 16-bit id; a combo with no current item (index -1) gives 0.
qint16 chosenId(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    return index < 0 ? 0 : static_cast<qint16>(ui::itemData(combo, index));
}

} // namespace

// Parented to the screen, so it is destroyed with it.
ResultsEditing::ResultsEditing(frmResults* screen) : QObject(screen), m_screen(screen)
{
    connect(screen->cmdEditRecord(), &QPushButton::clicked, this, &ResultsEditing::editDetails);
    connect(screen->cmdEditReset(), &QPushButton::clicked, this, &ResultsEditing::reset);
    connect(screen->cmdUpdateRecord(), &QPushButton::clicked, this, &ResultsEditing::updateDetails);
    connect(screen->cmdAddComments(), &QPushButton::clicked, this, &ResultsEditing::addInteractionComments);
    connect(screen->cmdDelete(), &QPushButton::clicked, this, &ResultsEditing::deleteClient);
    connectPanel();
}

void ResultsEditing::connectPanel()
{
    DetailsPanel* panel = m_screen->details();
    // Each entry names a panel box by object name and the grid column it mirrors; a name with no
    // box trips the assert in debug builds.
    for (const core::BoxColumn& entry : core::typedChangeColumns()) {
        auto* box = panel->findChild<QWidget*>(QLatin1String(entry.box));
        Q_ASSERT(box);
        const int column = entry.column;
        // box and column are captured by value so each lambda keeps its own pair. textChanged also
        // fires on text set from code, so refilling a listed box writes its text back into the
        // row.
        const auto copy = [this, box, column] {
            copyToGrid(column, plainText(box));
        };
        if (auto* line = qobject_cast<QLineEdit*>(box))
            connect(line, &QLineEdit::textChanged, this, copy);
        else if (auto* multi = qobject_cast<QPlainTextEdit*>(box))
            connect(multi, &QPlainTextEdit::textChanged, this, copy);
    }
    // activated is emitted only for a user's choice, not when code sets the current index, so
    // takeOverShownClient's selections write nothing into the grid.
    connect(panel->cmbEditStatus(), &QComboBox::activated, this,
            [this] { copyToGrid(ResultColumn::Status, m_screen->details()->cmbEditStatus()->currentText()); });
    connect(panel->cmbEditCity(), &QComboBox::activated, this,
            [this] { copyToGrid(ResultColumn::City, m_screen->details()->cmbEditCity()->currentText()); });
    connect(panel->cmbEditCountry(), &QComboBox::activated, this, &ResultsEditing::countryChosen);
}

int ResultsEditing::shownRow() const
{
    const QString clientId = m_screen->details()->txtEditClientid()->text();
    const int selected = frmResults::state().selectedRow;
    // No id in the panel means no client is shown, so there is no row.
    if (clientId.isEmpty())
        return 0;
    // The selected row is used only while it is inside the grid and holds the same client id.
    if (selected > 0 && selected < m_screen->grid()->rows() &&
        m_screen->grid()->textMatrix(selected, ResultColumn::ClientId) == clientId)
        return selected;
    // The selection has wandered (a header sort, a key on another row): the panel's
    // own client is the one its changes belong to.
    return findClientRow(m_screen->grid(), clientId);
}

// With no row for the panel's client the typed text stays in the panel only.
void ResultsEditing::copyToGrid(int column, const QString& text)
{
    const int row = shownRow();
    if (row > 0)
        m_screen->grid()->setTextMatrix(row, column, text);
}

// The city list is refilled for the new country and left with no city chosen, so a city of the
// previous country cannot be saved with it.
void ResultsEditing::countryChosen()
{
    DetailsPanel* panel = m_screen->details();
    const qint16 countryId = chosenId(panel->cmbEditCountry());
    panel->cmbEditCity()->clear();
    ui::runReportingFailures(m_screen, [&] {
        data::ConnectionScope connection;
        // A failed fill is reported and leaves the city combo empty.
        ui::FillCityList(connection, panel->cmbEditCity(), countryId);
    });
    panel->cmbEditCity()->setCurrentIndex(-1);
    copyToGrid(ResultColumn::Country, panel->cmbEditCountry()->currentText());
}

bool ResultsEditing::inEditMode() const
{
    // Only Edit Details opens the details frame for typing.
    return m_screen->details()->isEnabled();
}

// No row means no version to save against; an unread description would be saved as an empty box
// over the stored one.
bool ResultsEditing::canSave() const
{
    // Saving stores the description box too, so it must hold what is stored.
    return shownRow() != 0 && m_screen->details()->companyDescriptionRead();
}

void ResultsEditing::editDetails()
{
    // Nothing happens without a selection or when saving would be refused.
    if (frmResults::state().selectedRow == 0 || !canSave())
        return;
    DetailsPanel* panel = m_screen->details();
    panel->setEnabled(true);
    for (QPushButton* button : {m_screen->cmdEditReset(), m_screen->cmdUpdateRecord(), m_screen->cmdDelete()})
        button->setEnabled(true);
    // The look comes first, then the combos and pickers take the row's values.
    showEditLook();
    takeOverShownClient();
}

void ResultsEditing::showEditLook()
{
    DetailsPanel* panel = m_screen->details();
    for (QWidget* box : panel->textBoxes())
        setEditLook(box);
    for (QComboBox* combo : {panel->cmbEditCountry(), panel->cmbEditCity(), panel->cmbEditStatus()})
        combo->setFocusPolicy(Qt::StrongFocus);
    // The five display boxes that lie over the combos and pickers are hidden, uncovering the edit
    // controls beneath.
    for (QWidget* box : {static_cast<QWidget*>(panel->txteditCountry()), static_cast<QWidget*>(panel->txtEditcity()),
                         static_cast<QWidget*>(panel->txtEditStatus()), static_cast<QWidget*>(panel->txteditFUO()),
                         static_cast<QWidget*>(panel->txtFUOtime())})
        box->hide();
    panel->txtCompanyDescription()->setReadOnly(false);
    // The client id and last-modified boxes keep the view look and cannot take focus, as they are
    // not typed into.
    setFlatLook(panel->txtEditClientid());
    setFlatLook(panel->txteditLMO());
    panel->txtEditClientid()->setFocusPolicy(Qt::NoFocus);
    panel->frameClientId()->setEnabled(false);
    ui::setBackground(m_screen->txtComments(), ui::kLightYellow);
}

void ResultsEditing::takeOverShownClient()
{
    // The combos and pickers take the row's values, so that saving stores the shown
    // client's own status, city and follow-up.
    DetailsPanel* panel = m_screen->details();
    const ui::Grid* grid = m_screen->grid();
    const int row = shownRow();
    // A value missing from a list leaves no choice rather than an earlier client's.
    panel->cmbEditStatus()->setCurrentIndex(-1);
    ui::SelectComboItem(panel->cmbEditStatus(), grid->textMatrix(row, ResultColumn::Status));
    panel->cmbEditCountry()->setCurrentIndex(-1);
    // A country missing from the list empties the city combo, so no city from another country
    // stays choosable.
    if (!ui::SelectComboItem(panel->cmbEditCountry(), grid->textMatrix(row, ResultColumn::Country)))
        panel->cmbEditCity()->clear();
    panel->cmbEditCity()->setCurrentIndex(-1);
    ui::SelectComboItem(panel->cmbEditCity(), grid->textMatrix(row, ResultColumn::City));
    // Shows today, the date a save will stamp.
    panel->txteditLMO()->setText(core::formatDayMonthName(core::Clock::today()));
    // The follow-up date comes from the display box's text, not from the grid cell.
    panel->dtFUO()->setValue(core::parseDayMonthName(panel->txteditFUO()->text()));
    panel->dtFUOtime()->setValue(readGridTime(grid->textMatrix(row, ResultColumn::FollowUpTime)));
    // Three snapshots: the follow-up for the log block, the panel values as the overwrite base and
    // the shown description, and the row's cells to restore and compare against.
    m_followUpAtEdit = core::followUpAtEditText(panel->dtFUO()->value());
    m_panelAtEdit = panelValues();
    m_rowAtEdit = detailCells(m_screen, row);
}

void ResultsEditing::reset()
{
    const int row = shownRow();
    // Nothing to reset without a selection or without a row for the panel's client.
    if (frmResults::state().selectedRow == 0 || row == 0)
        return;
    m_screen->cmdUpdateRecord()->setEnabled(false);
    m_screen->cmdDelete()->setEnabled(false);
    m_screen->cmdEditRecord()->setEnabled(true);

    DetailsPanel* panel = m_screen->details();
    const ui::Grid* grid = m_screen->grid();
    // The follow-up and last-modified boxes keep what they show.
    const std::pair<QWidget*, int> refills[] = {
        {panel->txtEditClientid(), ResultColumn::ClientId},
        {panel->txtEditClientname(), ResultColumn::ClientName},
        {panel->txtEditStatus(), ResultColumn::Status},
        {panel->txtEditDesignation(), ResultColumn::Designation},
        {panel->txtEditEmailid(), ResultColumn::Email},
        {panel->txtEditPhone(), ResultColumn::Phone},
        {panel->txtEditcity(), ResultColumn::City},
        {panel->txteditCountry(), ResultColumn::Country},
        {panel->txtEditCompany(), ResultColumn::Company},
        {panel->txtEditCompanytype(), ResultColumn::CompanyType},
        {panel->txtEditCompanysize(), ResultColumn::CompanySize},
    };
    for (const auto& [box, column] : refills)
        setPlainText(box, grid->textMatrix(row, column));
    panel->showViewMode();
    panel->txtCompanyDescription()->setReadOnly(true);

    // The description is read afresh from the database rather than from the grid.
    const qint64 clientId = panel->txtEditClientid()->text().toLongLong();
    const bool read = ui::runReportingFailures(
        m_screen, [&] { panel->setCompanyDescription(data::readCompanyDescription(clientId)); });
    // After a failed read the box is emptied and Edit disabled, since canSave would refuse to save
    // it anyway.
    if (!read) {
        panel->forgetCompanyDescription();
        m_screen->cmdEditRecord()->setEnabled(false);
    }
}

core::PanelValues ResultsEditing::panelValues() const
{
    const DetailsPanel* panel = m_screen->details();
    core::PanelValues values;
    values.clientId = panel->txtEditClientid()->text().toLongLong();
    // The version the grid holds for this row, which the save sends to detect another change.
    values.shownVersion = shownVersion(m_screen, shownRow());
    values.clientName = panel->txtEditClientname()->text();
    values.designation = panel->txtEditDesignation()->text();
    values.company = panel->txtEditCompany()->text();
    values.companyType = panel->txtEditCompanytype()->text();
    values.companySize = panel->txtEditCompanysize()->text();
    values.email = plainText(panel->txtEditEmailid());
    values.phone = plainText(panel->txtEditPhone());
    values.companyDescription = plainText(panel->txtCompanyDescription());
    // Status and city come from the combos, not the display boxes, so these are the edit-mode
    // choices.
    values.statusText = panel->cmbEditStatus()->currentText();
    values.statusId = chosenId(panel->cmbEditStatus());
    values.cityId = chosenId(panel->cmbEditCity());
    values.followUpOn = panel->dtFUO()->value();
    values.followUpTime = panel->dtFUOtime()->value();
    return values;
}

void ResultsEditing::applyCells(int row, const core::GridCells& cells)
{
    // One change of the row, however many of its cells the edit wrote.
    std::vector<std::pair<int, QString>> texts;
    // All cells go to the model in a single setTexts call, as one change of the row.
    texts.reserve(cells.size());
    for (const core::GridCell& cell : cells)
        texts.emplace_back(cell.column, cell.text);
    // Grid row r is model row r - 1.
    m_screen->grid()->gridModel()->setTexts(row - 1, texts);
}

void ResultsEditing::updateDetails()
{
    // Refused when there is no row or the description was not read.
    if (!canSave())
        return;
    // Reached from view mode (the F1 key), the combos and pickers would still hold
    // an earlier edit's choices: take the shown client's own first.
    if (!inEditMode())
        takeOverShownClient();

    // One timestamp serves the log stamp, the saved date and the grid cells, so all three agree.
    const QDateTime now = core::Clock::now();
    const core::PanelValues values = panelValues();
    const core::LogStamp stamp{data::CurrentUser().userName, core::formatDayMonthName(now.date()),
                               core::formatTimeOfWriting(now.time())};
    // The block is built once, then prepended to the stored log through the callback passed to the
    // update.
    const QString block = core::updateLogBlock(stamp, values, m_followUpAtEdit);
    const std::optional<data::ClientWrite> written = save(values, block, now.date());
    if (!written)
        return;

    const int row = shownRow();
    m_screen->txtComments()->setLogText(written->log);
    // After an overwrite the row is re-read from storage, because fields not typed here keep the
    // other change; otherwise the computed cells and the new version go straight into the row.
    if (m_savedOverChange) {
        showSavedOverChange(row, values, now.date());
    } else {
        applyCells(row, core::gridCellsAfterUpdate(values, now.date()));
        setShownVersion(m_screen, row, written->version);
    }
    ui::MessageBox::show(m_screen, values.clientName + QStringLiteral("'s record updated"));
    m_screen->grid()->setFocus();
    m_screen->details()->txtCompanyDescription()->setReadOnly(true);
    frmResults::state().selectedRow = row;
    // The details are shown again from the row, with the read-only description.
    m_screen->ShowClientDetails(row, row);
}

std::optional<data::ClientWrite> ResultsEditing::save(core::PanelValues values, const QString& block,
                                                      const QDate& today)
{
    // Cleared on every call so a failed save does not leave an earlier overwrite's flag.
    m_savedOverChange = false;
    // Until the user chooses to overwrite, every field is written as shown: nobody
    // changed the row since it was read, or the save is refused.
    std::optional<data::ClientDetailsUpdate> base;
    const int row = shownRow();
    for (;;) {
        std::optional<data::ClientWrite> written;
        std::optional<data::RowChange> changedMeanwhile;
        // Taken on every pass: the row holds the typed values that copyToGrid mirrored into it.
        const DetailCells typed = detailCells(m_screen, row);
        // ClientChangedError is caught inside the work, so a conflict counts as no failure: saved
        // stays true and written stays empty.
        const bool saved = ui::saveReportingFailures(m_screen, [&] {
            try {
                written = data::updateClientDetails(
                    core::detailsUpdate(values, today),
                    [&](const QString& stored) { return core::prependBlock(block, stored); }, base);
            } catch (const data::ClientChangedError& changed) {
                changedMeanwhile = changed.stored();
            }
        });
        // A reported failure or a successful write ends the loop; only a conflict goes on to the
        // question.
        if (!saved || written) {
            // Set only when the write went through with an overwrite base.
            m_savedOverChange = written && base;
            return written; // a failure keeps the typed values for another try
        }
        // The row shows the typed values only once they are saved.
        m_screen->grid()->gridModel()->setTexts(row - 1, m_rowAtEdit);
        switch (askAboutChange(*changedMeanwhile)) {
        case ChangeChoice::Overwrite:
            // Over the change the user was told about; a newer one is asked about again.
            values.shownVersion = changedMeanwhile->version;
            // With a base, the update receives the edit-time values, which the question promises
            // are used to keep untouched fields as stored now.
            base = core::detailsUpdate(m_panelAtEdit, today);
            // The typed values go back into the row for the retry.
            m_screen->grid()->gridModel()->setTexts(row - 1, typed);
            break;
        case ChangeChoice::Reload:
            showStoredClient(m_screen, row);
            return std::nullopt;
        case ChangeChoice::Cancel:
            // The typed values stay in the row and in the panel, unsaved.
            m_screen->grid()->gridModel()->setTexts(row - 1, typed);
            return std::nullopt;
        }
    }
}

ChangeChoice ResultsEditing::askAboutChange(const data::RowChange& change)
{
    const int row = shownRow();
    // Compares the stored client with the row and description as they were when editing began, not
    // with what was typed since.
    const QStringList changed = fieldsChangedMeanwhile(m_screen, row, m_rowAtEdit, m_panelAtEdit.companyDescription);
    return askReloadOrOverwrite(m_screen, change, changed);
}

void ResultsEditing::showSavedOverChange(int row, const core::PanelValues& values, const QDate& today)
{
    // Only the fields typed here were written; the others hold the other change.
    if (putStoredRow(m_screen, row))
        return;
    // The grid keeps its older version, so that the next save asks again rather than
    // writing these cells over what is stored.
    applyCells(row, core::gridCellsAfterUpdate(values, today));
}

void ResultsEditing::addInteractionComments()
{
    const DetailsPanel* panel = m_screen->details();
    if (panel->txtEditClientid()->text().isEmpty())
        return;
    // Taken from the pickers and the status display box, as shown at the moment the dialog opens.
    const core::InteractionTarget target{panel->txtEditClientid()->text().toLongLong(), panel->dtFUO()->value(),
                                         panel->dtFUOtime()->value(), panel->txtEditStatus()->text()};
    auto* dialog = new clients::frmUpdateComments(target, m_screen);
    connect(dialog, &clients::frmUpdateComments::interactionRecorded, this, &ResultsEditing::applyInteraction);
    // Modal, so the panel cannot change while the dialog is open.
    ui::Screens::runModal(dialog);
}

void ResultsEditing::applyInteraction(const core::RecordedInteraction& recorded)
{
    DetailsPanel* panel = m_screen->details();
    const int row = shownRow();
    // Row 0 has no grid row, so only the panel takes the interaction.
    if (row > 0)
        applyCells(row, core::gridCellsAfterInteraction(recorded));
    // The row now stands at the interaction's version only if nobody else changed it
    // between the grid's read and the interaction; otherwise the grid keeps the older
    // one, so that the next save still hears about that change.
    if (recorded.versionBefore == shownVersion(m_screen, row))
        setShownVersion(m_screen, row, recorded.version);
    // Both the combos and pickers and the display boxes take the new values, so either mode shows
    // the interaction.
    ui::SelectComboItem(panel->cmbEditStatus(), recorded.statusText);
    panel->txtEditStatus()->setText(recorded.statusText);
    panel->txteditFUO()->setText(core::formatDayMonthName(recorded.followUpOn));
    panel->dtFUO()->setValue(recorded.followUpOn);
    panel->dtFUOtime()->setValue(recorded.followUpTime);
    panel->txtFUOtime()->setText(core::formatShortTime(recorded.followUpTime));
    panel->txteditLMO()->setText(core::formatDayMonthName(recorded.dateOfChange));
    m_screen->txtComments()->setLogText(recorded.log);
    m_screen->grid()->setFocus();
}

void ResultsEditing::deleteClient()
{
    // The panel's own client row is deleted, not merely the selected row.
    deleteShownClient(m_screen, shownRow());
}

} // namespace search
