#include "app/OfflineLogin.h"

#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/offline/LocalCopy.h"
#include "data/offline/OfflineMode.h"

#include <QFileInfo>

namespace app {
namespace {

const QString kAdministrator = QStringLiteral("Administrator");
const QString kNormalUser = QStringLiteral("Normal User");

// The copy belongs to the server, the database and the person; the connection's
// login is made the person's first where each person logs in as themselves, so the
// copy is named the same way online and offline.
std::optional<QString> copyFor(const QString& userName, const QString& password)
{
    if (data::logsInAsPerson())
        data::setPersonLogin(userName, password);
    const std::optional<data::ServerLogin> login = data::serverLoginInUse();
    if (!login)
        return std::nullopt;
    return data::offline::localCopyPath(*login, userName);
}

} // namespace

bool isServerUnreachable(const data::DbError& error)
{
    return data::offline::meansServerOutOfReach(error.failure());
}

void keepLoginForOffline(const QString& userName, const QString& password, bool administrator)
{
    const std::optional<QString> copy = copyFor(userName, password);
    if (!copy)
        return;
    data::offline::setLocalCopyForFallback(*copy);
    data::offline::rememberServerLogin(*copy, userName, password, administrator ? kAdministrator : kNormalUser);
}

std::optional<core::LoginResult> checkLoginOffline(const QString& userName, const QString& password)
{
    const bool asPerson = data::logsInAsPerson();
    const std::optional<QString> copy = copyFor(userName, password);
    if (!copy || !QFileInfo::exists(*copy)) {
        if (asPerson)
            data::forgetPersonLogin();
        return std::nullopt;
    }
    core::LoginResult result;
    const std::optional<QString> type = data::offline::checkOfflineLogin(*copy, userName, password);
    if (!type) {
        if (asPerson)
            data::forgetPersonLogin();
        result.matched = false;
        return result;
    }
    result.matched = true;
    result.toolsEnabled = *type != kNormalUser;
    data::offline::setLocalCopyForFallback(*copy);
    return result;
}

} // namespace app
