#pragma once

#include <QString>

namespace data {

// Who is logged in: the name typed at the last successful login (the author of
// every log block) and whether the main window has yet to run its first-activation
// check for this login.
struct CurrentUserState {
    QString userName;
    bool firstActivation = false;
};

CurrentUserState& CurrentUser();

} // namespace data
