/*
 * Fills the shared synchronisation dialog for clients deleted on the server while this desk
 * changed them offline. Each row shows the client's caption and who deleted it and when. The first
 * answer means restore with my changes and the second means leave it deleted. restores() turns the
 * answers into one flag per client, in the order the clients were passed in.
 */
#include "app/frmDeletedWhileEdited.h"

#include "app/SyncWording.h"

namespace app {
namespace {

SyncChoiceDialog::Wording deletedWording()
{
    return {QStringLiteral("Deleted on the server"),
            QStringLiteral("While this desk worked offline and you changed these clients, someone deleted them on "
                           "the server. Choose for each whether to bring it back with your changes or to drop your "
                           "changes and leave it deleted."),
            {QStringLiteral("Client"), QStringLiteral("Deleted by, at")},
            QStringLiteral("&Restore with My Changes"),
            QStringLiteral("&Drop My Changes"),
            QStringLiteral("Restore A&ll"),
            QStringLiteral("Drop &All"),
            QStringLiteral("restored, with my changes"),
            QStringLiteral("deleted, my changes dropped")};
}

// Rows keep the input vector's order, which lets restores() line up flag by flag with the clients
// the caller passed.
QList<QStringList> rowsOf(const std::vector<data::offline::DeletedWhileEdited>& clients)
{
    QList<QStringList> rows;
    for (const data::offline::DeletedWhileEdited& client : clients)
        rows << QStringList{clientCaption(client.clientId, client.clientName),
                            changedByAt(client.deletedBy, client.deletedAt)};
    return rows;
}

} // namespace

frmDeletedWhileEdited::frmDeletedWhileEdited(const std::vector<data::offline::DeletedWhileEdited>& clients,
                                             QWidget* parent)
    : SyncChoiceDialog(deletedWording(), rowsOf(clients), parent)
{
    setObjectName(QStringLiteral("frmDeletedWhileEdited"));
}

std::optional<std::vector<bool>> frmDeletedWhileEdited::restores() const
{
    // Stopping or closing the window leaves the result not Accepted and gives nothing, so a caller
    // can tell "stop" apart from "restore none".
    if (result() != QDialog::Accepted || !everyCaseAnswered())
        return std::nullopt;
    return firstChosen();
}

} // namespace app
