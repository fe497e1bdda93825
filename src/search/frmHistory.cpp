/*
 * Lists a client's recorded field changes in a dialog and can put back a field's earlier value.
 * load reads the history, status names and city names in one connection, so stored ids can be
 * shown as names. It then rebuilds the list and selects the first row. restorePickedValue writes
 * at the version the results screen shows; when the client has changed meanwhile, it asks the
 * shared reload-or-overwrite question until the write goes through, the user cancels or the user
 * reloads. showClientHistory opens the dialog for the client in the results screen's details
 * panel.
 */
#include "search/frmHistory.h"

#include "core/Formats.h"
#include "data/clients/ClientImport.h"
#include "data/engine/Connection.h"
#include "data/lists/Lookups.h"
#include "search/DetailsPanel.h"
#include "search/ResultsConflict.h"
#include "search/ResultsGrid.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/Screens.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace search {
namespace {

struct FieldCaption {
    const char* column;
    const char* caption;
};

// Matched without regard to case; a column missing from this table is shown under its own name.
constexpr FieldCaption kCaptions[] = {
    {"Slno", "serial number"},
    {"ClientName", "client name"},
    {"Company", "company"},
    {"Designation", "designation"},
    {"Email", "email"},
    {"Phone", "phone"},
    {"CompanyType", "company type"},
    {"CompanySize", "company size"},
    {"CompanyDescription", "company description"},
    {"StatusID", "status"},
    {"City", "city"},
    {"FollowUpOn", "follow-up date"},
    {"FollowUpTime", "follow-up time"},
    {"DemoScheduledon", "demo scheduled on"},
    {"DemoGivenOn", "demo given on"},
    {"ProposalSentOn", "proposal sent on"},
    {"OwnerID", "owner"},
};

QString fieldCaption(const QString& column)
{
    for (const FieldCaption& field : kCaptions) {
        if (column.compare(QLatin1String(field.column), Qt::CaseInsensitive) == 0)
            return QLatin1String(field.caption);
    }
    return column;
}

bool isColumn(const QString& column, const char* name)
{
    return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString nameOrNumber(const QHash<qint64, QString>& names, const QString& value)
{
    // The value is read as an integer id. Example: "7" with no status 7 is shown as "7 (removed)".
    const auto found = names.constFind(value.toLongLong());
    return found == names.constEnd() ? QStringLiteral("%1 (removed)").arg(value) : *found;
}

} // namespace

frmHistory::frmHistory(frmResults* screen, int row, qint64 clientId)
    : QDialog(screen), m_screen(screen), m_row(row), m_clientId(clientId)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("History of client %1").arg(clientId));
    // The dialog is created with new in showClientHistory and deletes itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstHistory"));
    m_list->setAccessibleName(QStringLiteral("Changes, newest first"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("When"), QStringLiteral("By"), QStringLiteral("Field"),
                             QStringLiteral("Before"), QStringLiteral("After")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(QStringLiteral("&Restore this value"), QDialogButtonBox::ActionRole);
    m_restore->setObjectName(QStringLiteral("cmdRestoreValue"));
    m_restore->setToolTip(QStringLiteral("Puts back the value the field had before the picked change"));
    QPushButton* close = buttons->addButton(QStringLiteral("Cl&ose"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, &frmHistory::restorePickedValue);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &frmHistory::showPickedChange);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(720, 360);
}

bool frmHistory::load()
{
    // The list below is rebuilt even when the read fails, from whatever m_entries then holds, and
    // the read result is returned at the end.
    const bool read = ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        m_entries = data::readClientHistory(connection, m_clientId);
        m_statusNames.clear();
        for (const data::LookupEntry& status : data::readStatuses(connection))
            m_statusNames.insert(status.id, status.name);
        m_cityNames.clear();
        for (const data::CityRow& city : data::readAllCities(connection))
            m_cityNames.insert(city.id, city.name);
    });
    m_list->clear();
    for (const data::HistoryEntry& entry : m_entries) {
        auto* item = new QTreeWidgetItem(m_list);
        const QDateTime local = entry.changedAt.toLocalTime();
        // An invalid timestamp leaves the When cell empty.
        item->setText(WhenCol, entry.changedAt.isValid()
                                   ? core::formatDayMonthName(local.date()) + u' ' + core::formatShortTime(local.time())
                                   : QString());
        item->setText(ByCol, entry.changedBy);
        item->setText(FieldCol, fieldCaption(entry.column));
        item->setText(BeforeCol, shownValue(entry.column, entry.oldValue));
        item->setText(AfterCol, shownValue(entry.column, entry.newValue));
    }
    // Selecting the first row gives Restore a pick at once; the direct call below also covers an
    // empty list, where no selection change is signalled.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    showPickedChange();
    return read;
}

QString frmHistory::shownValue(const QString& column, const std::optional<QString>& value) const
{
    if (!value)
        return QStringLiteral("(none)");
    if (isColumn(column, "StatusID"))
        return nameOrNumber(m_statusNames, *value);
    if (isColumn(column, "City"))
        return nameOrNumber(m_cityNames, *value);
    // Runs for any column: a value that is a valid ISO date and exactly 10 characters long is
    // shown as a date, and longer date-time texts fall through to the checks below.
    if (const auto date = QDate::fromString(*value, Qt::ISODate); date.isValid() && value->size() == 10)
        return core::formatDayMonthName(date);
    if (isColumn(column, "FollowUpTime"))
        return core::formatShortTime(QTime::fromString(*value, Qt::ISODate));
    return *value;
}

void frmHistory::showPickedChange()
{
    // Restoring writes the client at the version the results screen shows; while its
    // details are being edited there, that write would pass what was typed by.
    const bool editing = m_screen->cmdUpdateRecord()->isEnabled();
    m_restore->setEnabled(m_list->currentItem() != nullptr && !editing);
}

void frmHistory::restorePickedValue()
{
    // List rows are matched to m_entries by position, which holds because load builds one row per
    // entry in order.
    const int index = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    const qint64 historyId = m_entries[static_cast<std::size_t>(index)].historyId;
    qint64 version = shownVersion(m_screen, m_row);
    // Each pass tries once; choosing to overwrite goes round again at the version stored now.
    for (;;) {
        std::optional<data::RowChange> changedMeanwhile;
        const bool restored = ui::runReportingFailures(this, [&] {
            try {
                data::restoreHistoryValue(historyId, version);
            } catch (const data::ClientChangedError& changed) {
                changedMeanwhile = changed.stored();
            }
        });
        if (!changedMeanwhile) {
            // The results screen row is refreshed only when the write went through; on any other
            // failure the loop just ends.
            if (restored)
                showStoredClient(m_screen, m_row);
            break;
        }
        const ChangeChoice choice = askReloadOrOverwrite(m_screen, *changedMeanwhile);
        // Cancel returns before load, so the history is not read again.
        if (choice == ChangeChoice::Cancel)
            return;
        if (choice == ChangeChoice::Reload) {
            showStoredClient(m_screen, m_row);
            break;
        }
        // Retrying at the stored version overwrites the other change, unless the client changes
        // once more, which leads back to the question.
        version = changedMeanwhile->version;
    }
    // Reads the history again, so a restore shows up as a new change.
    load();
}

void showClientHistory(frmResults* screen)
{
    const QString clientId = screen->details()->txtEditClientid()->text();
    if (clientId.isEmpty())
        return;
    // load reports its own failure; the dialog opens either way.
    auto* dialog = new frmHistory(screen, findClientRow(screen->grid(), clientId), clientId.toLongLong());
    dialog->load();
    ui::Screens::runModal(dialog);
}

} // namespace search
