/*
 * One program-wide CurrentUserState, created on first call and shared by every caller.
 */
#include "data/accounts/CurrentUser.h"

namespace data {

CurrentUserState& CurrentUser()
{
    static CurrentUserState state;
    return state;
}

} // namespace data
