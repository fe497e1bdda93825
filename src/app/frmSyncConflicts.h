#pragma once

#include "app/SyncChoiceDialog.h"
#include "data/offline/Synchronise.h"

#include <optional>

namespace app {

// The fields changed both on this desk while it worked offline and on the server,
// to different values: each with both values, who changed it and when, for the user
// to keep one of them. Nothing is sent until every field has its answer.
class frmSyncConflicts : public SyncChoiceDialog {
    Q_OBJECT
public:
    explicit frmSyncConflicts(const std::vector<data::offline::FieldConflict>& conflicts, QWidget* parent = nullptr);

    // The answers in the conflicts' order, once the user went on; nothing otherwise.
    std::optional<std::vector<data::offline::Resolution>> resolutions() const;
};

} // namespace app
