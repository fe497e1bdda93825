/*
 * Fills the shared synchronisation dialog with one row per field changed to different values here
 * and on the server. Each row shows the client, the field's caption, both values, and who changed
 * each one and when. The first answer keeps this desk's value and the second keeps the server's.
 * resolutions() maps the answers to Resolution values in the conflicts' order.
 */
#include "app/frmSyncConflicts.h"

#include "app/SyncWording.h"

namespace app {
namespace {

SyncChoiceDialog::Wording conflictWording()
{
    return {QStringLiteral("Changed on both sides"),
            QStringLiteral("While this desk worked offline, these fields were changed both here and on the server. "
                           "Choose for each which value the client keeps; nothing is sent until every field has "
                           "its answer."),
            {QStringLiteral("Client"), QStringLiteral("Field"), QStringLiteral("Mine"),
             QStringLiteral("Changed here by, at"), QStringLiteral("Theirs"),
             QStringLiteral("Changed on the server by, at")},
            QStringLiteral("Keep &Mine"),
            QStringLiteral("Keep Th&eirs"),
            QStringLiteral("Mi&ne for All"),
            QStringLiteral("Theirs for &All"),
            QStringLiteral("mine"),
            QStringLiteral("theirs")};
}

QList<QStringList> rowsOf(const std::vector<data::offline::FieldConflict>& conflicts)
{
    QList<QStringList> rows;
    for (const data::offline::FieldConflict& conflict : conflicts) {
        // Six cells in the same order as the six headers of conflictWording; the Keep column
        // follows them.
        rows << QStringList{clientCaption(conflict.clientId, conflict.clientName),
                            conflict.caption,
                            conflict.mine,
                            changedByAt(conflict.mineBy, conflict.mineAt),
                            conflict.theirs,
                            changedByAt(conflict.theirsBy, conflict.theirsAt)};
    }
    return rows;
}

} // namespace

frmSyncConflicts::frmSyncConflicts(const std::vector<data::offline::FieldConflict>& conflicts, QWidget* parent)
    : SyncChoiceDialog(conflictWording(), rowsOf(conflicts), parent)
{
    setObjectName(QStringLiteral("frmSyncConflicts"));
}

std::optional<std::vector<data::offline::Resolution>> frmSyncConflicts::resolutions() const
{
    // Nothing when the user stopped or closed the dialog, so no partial set of answers can be
    // sent.
    if (result() != QDialog::Accepted || !everyCaseAnswered())
        return std::nullopt;
    std::vector<data::offline::Resolution> answers;
    // The first answer is Keep Mine, so true maps to KeepMine and false to KeepTheirs.
    for (bool mine : firstChosen())
        answers.push_back(mine ? data::offline::Resolution::KeepMine : data::offline::Resolution::KeepTheirs);
    return answers;
}

} // namespace app
