/*
 * Handles a results-screen save or delete that finds the client was changed after its grid row was
 * read. describeChangeMeanwhile words the other change. detailCells snapshots a row's detail
 * cells, and fieldsChangedMeanwhile later compares them and the shown description with a fresh
 * read of the stored client; askReloadOrOverwrite and askDeleteAnyway turn this into the user's
 * choice. The version a row was read at is kept as text in a grid-model row note under
 * kRowVersionNote, which shownVersion and setShownVersion read and write. putStoredRow and
 * showStoredClient refresh a row, and then the panel, from the database.
 */
#include "search/ResultsConflict.h"

#include "core/Formats.h"
#include "data/clients/ClientResults.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "search/DetailsPanel.h"
#include "search/ResultsGrid.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/GridModel.h"
#include "ui/MessageBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <optional>

namespace search {
namespace {

// The grid columns that show a client's details, as the user names them.
struct DetailField {
    // A grid column index as passed to textMatrix, and the lower-case name that goes into the
    // question's "Changed there" list.
    int column;
    const char* caption;
};

// This order is both the order of cells in DetailCells and the order fields are named in the
// question; the client id column is not among them.
constexpr DetailField kDetailFields[] = {
    {ResultColumn::ClientName, "client name"},
    {ResultColumn::Company, "company"},
    {ResultColumn::Status, "status"},
    {ResultColumn::FollowUpOn, "follow-up date"},
    {ResultColumn::FollowUpTime, "follow-up time"},
    {ResultColumn::Designation, "designation"},
    {ResultColumn::Email, "email"},
    {ResultColumn::Phone, "phone"},
    {ResultColumn::City, "city"},
    {ResultColumn::Country, "country"},
    {ResultColumn::CompanyType, "company type"},
    {ResultColumn::CompanySize, "company size"},
};

} // namespace

QString describeChangeMeanwhile(const data::RowChange& change)
{
    // An empty changedBy falls back to a generic subject rather than leaving the sentence without
    // one.
    const QString who = change.changedBy.isEmpty() ? QStringLiteral("Another user") : change.changedBy;
    // Without a valid time the sentence drops the day and time instead of printing empty ones.
    if (!change.changedAt.isValid())
        return QStringLiteral("%1 changed this client after it was shown here.").arg(who);
    // Converted to local time so the day and time match the user's own clock.
    const QDateTime local = change.changedAt.toLocalTime();
    return QStringLiteral("%1 changed this client on %2 at %3, after it was shown here.")
        .arg(who, core::formatDayMonthName(local.date()), core::formatShortTime(local.time()));
}

DetailCells detailCells(const frmResults* screen, int row)
{
    // Twelve pairs, column then the cell text as the grid shows it at this moment.
    DetailCells cells;
    for (const DetailField& field : kDetailFields)
        cells.emplace_back(field.column, screen->grid()->textMatrix(row, field.column));
    return cells;
}

QStringList fieldsChangedMeanwhile(const frmResults* screen, int row, const DetailCells& shown,
                                   const QString& shownDescription)
{
    // The id comes from the grid row itself, not from the panel.
    const QString clientId = screen->grid()->textMatrix(row, ResultColumn::ClientId);
    ResultsRowPacker packer;
    std::vector<std::pair<int, QString>> stored;
    std::optional<data::ClientNotes> notes;
    try {
        data::ConnectionScope connection;
        // The packer turns the stored texts into (column, text) cells in the grid's own form, so
        // they compare text for text with the shown cells; if the callback never runs, stored
        // stays empty and no field is named.
        data::readClientResult(connection, clientId.toLongLong(),
                               [&](const data::ClientResultTexts& texts) { stored = packer.cellTexts(texts); });
        notes = data::readClientNotes(connection, clientId);
    } catch (const data::DbError&) {
        // Only DbError is caught here; any other exception leaves this function.
        return {}; // the question is asked all the same, only less precisely
    }
    QStringList changed;
    // A field is named only when both sides have a cell for its column and the texts differ, e.g.
    // shown status "Open" against stored "Closed" adds "status".
    for (const DetailField& field : kDetailFields) {
        const auto storedCell =
            std::find_if(stored.begin(), stored.end(), [&](const auto& cell) { return cell.first == field.column; });
        const auto shownCell =
            std::find_if(shown.begin(), shown.end(), [&](const auto& cell) { return cell.first == field.column; });
        if (storedCell != stored.end() && shownCell != shown.end() && storedCell->second != shownCell->second)
            changed << QLatin1String(field.caption);
    }
    // The description is compared only when the notes were read, and is named even when every cell
    // matches.
    if (notes && notes->companyDescription != shownDescription)
        changed << QStringLiteral("company description");
    return changed;
}

ChangeChoice askReloadOrOverwrite(frmResults* screen, const data::RowChange& change, const QStringList& changedFields)
{
    QString question = describeChangeMeanwhile(change);
    // An empty list, from a failed read or from no differing field, leaves just the opening
    // sentence.
    if (!changedFields.isEmpty())
        question += QStringLiteral("\nChanged there: %1.").arg(changedFields.join(QStringLiteral(", ")));
    question += QStringLiteral("\n\nReload shows the client as it is stored now; what you typed here is dropped.\n"
                               "Overwrite saves the fields you changed over that change; the other fields keep "
                               "what is stored now.");
    // Any answer other than Reload or Overwrite, closing the box included, counts as Cancel.
    switch (ui::MessageBox::show(screen, question, ui::MessageBox::Buttons::ReloadOverwriteCancel)) {
    case ui::MessageBox::Answer::Reload:
        return ChangeChoice::Reload;
    case ui::MessageBox::Answer::Overwrite:
        return ChangeChoice::Overwrite;
    default:
        return ChangeChoice::Cancel;
    }
}

bool askDeleteAnyway(frmResults* screen, const data::RowChange& change)
{
    const QString question = describeChangeMeanwhile(change) + QStringLiteral("\n\nDelete it anyway?");
    // Only an explicit Yes lets the delete go ahead.
    return ui::MessageBox::show(screen, question, ui::MessageBox::Buttons::YesNo) == ui::MessageBox::Answer::Yes;
}

qint64 shownVersion(const frmResults* screen, int row)
{
    // Grid row r is model row r - 1; row 0 or below has no model row and gives version 0, as does
    // a note that is not a number.
    return row > 0 ? screen->grid()->gridModel()->rowNote(row - 1, kRowVersionNote).toLongLong() : 0;
}

void setShownVersion(frmResults* screen, int row, qint64 version)
{
    // Row 0 has no model row, so the version is then not kept anywhere.
    if (row > 0)
        screen->grid()->gridModel()->setRowNote(row - 1, kRowVersionNote, QString::number(version));
}

bool putStoredRow(frmResults* screen, int row)
{
    const qint64 clientId = screen->grid()->textMatrix(row, ResultColumn::ClientId).toLongLong();
    ResultsRowPacker packer;
    std::vector<std::pair<int, QString>> cells;
    // The flag tells whether the read ran without failing; a failure has already been shown to the
    // user.
    const bool read = ui::runReportingFailures(screen, [&] {
        data::ConnectionScope connection;
        data::readClientResult(connection, clientId,
                               [&](const data::ClientResultTexts& row) { cells = packer.cellTexts(row); });
    });
    // A read that produced no cells leaves the row untouched yet still returns true.
    if (read && !cells.empty())
        screen->grid()->gridModel()->setTexts(row - 1, cells);
    return read;
}

void showStoredClient(frmResults* screen, int row)
{
    // Row 0 is no client row, so there is nothing to reload.
    if (row <= 0)
        return;
    if (!putStoredRow(screen, row))
        return; // the panel keeps what was typed, for another try
    // Out of edit mode, as Reset leaves it.
    screen->cmdUpdateRecord()->setEnabled(false);
    screen->cmdDelete()->setEnabled(false);
    screen->cmdEditRecord()->setEnabled(true);
    screen->details()->showViewMode();
    screen->details()->txtCompanyDescription()->setReadOnly(true);
    // Set before ShowClientDetails so the screen state points at the reloaded row while the
    // details are shown.
    frmResults::state().selectedRow = row;
    // Reads the log and description afresh, and says so when the client is gone.
    screen->ShowClientDetails(row, row);
}

} // namespace search
