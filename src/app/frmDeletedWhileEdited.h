#pragma once

#include "app/SyncChoiceDialog.h"
#include "data/offline/Synchronise.h"

#include <optional>

namespace app {

// Clients someone deleted on the server while this desk changed them offline: each is
// brought back with the changes, or the changes are dropped and it stays deleted.
class frmDeletedWhileEdited : public SyncChoiceDialog {
    Q_OBJECT
public:
    explicit frmDeletedWhileEdited(const std::vector<data::offline::DeletedWhileEdited>& clients,
                                   QWidget* parent = nullptr);

    // Per client, in the same order, whether to restore it, once the user went on.
    std::optional<std::vector<bool>> restores() const;
};

} // namespace app
