#pragma once

#include <QString>

namespace data {

// Who is logged in: the name typed at the last successful login (the author of
// every log block) and whether the main window has yet to run its first-activation
// check for this login.
struct CurrentUserState {
    QString userName;
    bool firstActivation = false;
    // Whether the account is an Administrator's (the Tools menu is open to it).
    bool administrator = false;
};

CurrentUserState& CurrentUser();

} // namespace data
