/*
 * Checks typed account entries and the rule that keeps an administrator. Each refusal function
 * returns a fixed message for its first failing check, or an empty string when all checks pass.
 */
#include "core/AccountRules.h"

#include "core/Spaces.h"

namespace core {
namespace {

const QString kNoUserName = QStringLiteral("Username cannot be null");
const QString kNoPassword = QStringLiteral("Password cannot be blank");
const QString kNoType = QStringLiteral("Please select the Account type");

} // namespace

// The name is checked first, then the type; the password is not checked here at all.
QString refusalToSave(const TypedAccount& typed)
{
    if (typed.userName.isEmpty())
        return kNoUserName;
    if (typed.userType.isEmpty() || typed.userType == QLatin1String("Select Account type"))
        return kNoType;
    return {};
}

QString refusalToAdd(const TypedAccount& typed)
{
    if (typed.userName.isEmpty())
        return kNoUserName;
    // Spaces alone would be stored as an empty password, which is no password at all.
    if (withoutOuterSpaces(typed.password).isEmpty())
        return kNoPassword;
    // Adding refuses the "Select User type" placeholder as well, which saving lets through.
    if (typed.userType.isEmpty() || typed.userType == QLatin1String("Select Account type") ||
        typed.userType == QLatin1String("Select User type"))
        return kNoType;
    return {};
}

bool removesLastAdministrator(const QStringList& storedTypes, const QString& shownType, const QString& newType)
{
    // For example, stored types {Administrator, User} count 1, so changing the shown Administrator
    // to User gives true. With two administrators the result is false.
    const auto administrators = storedTypes.count(administratorType());
    return administrators == 1 && shownType == administratorType() && newType != administratorType();
}

TypedAccount accountToStore(const TypedAccount& typed)
{
    return {withoutOuterSpaces(typed.userName), withoutOuterSpaces(typed.password), withoutOuterSpaces(typed.userType)};
}

} // namespace core
