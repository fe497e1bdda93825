#include "core/LoginCheck.h"

#include "data/accounts/PasswordHash.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"

namespace core {
namespace {

const QString kNormalUser = QStringLiteral("Normal User");

// A hash of random bytes nobody can type. Checking a password against it when no
// account has the typed name makes an unknown name take as long as a wrong password.
const QString kDecoyHash =
    QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$N+VFQ9JAoiCwSZTIYnQsFA$MOJBWeTUJ2icYS5k9aUOykHyTQrWW6Hq7dqN1MVTwTk");

} // namespace

LoginResult matchLogin(const std::vector<data::LoginRow>& rows, const QString& userName, const QString& password)
{
    LoginResult result;
    bool nameFound = false;
    // Every row is looked at: duplicates of one account all count, and any of them
    // being a Normal User takes the Tools menu away.
    for (const data::LoginRow& row : rows) {
        if (!row.userName || !row.passwordHash || *row.userName != userName)
            continue;
        nameFound = true;
        if (!data::verifyPassword(*row.passwordHash, password))
            continue;
        result.matched = true;
        if (row.userType == kNormalUser)
            result.toolsEnabled = false;
    }
    if (!nameFound)
        data::verifyPassword(kDecoyHash, password);
    return result;
}

namespace {

// The server checks the person's own login; its account, found by that login's name,
// says whether the Tools menu is theirs. A login that is no account's, or a refused
// one, is a failed login like a wrong password. An empty password is never tried: the
// password file could otherwise stand in for it.
LoginResult checkPersonLogin(const QString& userName, const QString& password)
{
    LoginResult result;
    if (userName.isEmpty() || password.isEmpty())
        return result;
    data::setPersonLogin(userName, password);
    std::vector<QString> types;
    try {
        data::ConnectionScope connection;
        types = data::readOwnAccountTypes(connection);
    } catch (const data::DbError& error) {
        data::forgetPersonLogin();
        if (error.failure() == data::DbFailure::AccessDenied)
            return result;
        throw;
    }
    if (types.empty()) {
        data::forgetPersonLogin();
        return result;
    }
    result.matched = true;
    for (const QString& type : types) {
        if (type == kNormalUser)
            result.toolsEnabled = false;
    }
    return result;
}

} // namespace

LoginResult checkLogin(const QString& userName, const QString& password)
{
    if (data::logsInAsPerson())
        return checkPersonLogin(userName, password);
    std::vector<data::LoginRow> rows;
    {
        data::ConnectionScope connection;
        rows = data::readLoginRows(connection);
    }
    return matchLogin(rows, userName, password);
}

} // namespace core
