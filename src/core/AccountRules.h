#pragma once

#include <QString>
#include <QStringList>

namespace core {

// The one account type the last-administrator rule counts, compared exactly.
inline QString administratorType()
{
    return QStringLiteral("Administrator");
}

// What the user typed into one of the two account frames.
struct TypedAccount {
    QString userName;
    QString password;
    QString userType;
};

// The message that refuses saving changes to an account, or the empty text when the
// entries may be saved. An empty password is allowed here: it keeps the stored one.
QString refusalToSave(const TypedAccount& typed);

// The message that refuses adding an account, or the empty text when it may be added.
QString refusalToAdd(const TypedAccount& typed);

// The rule that keeps one administrator: true when the shown account is the only one
// of type "Administrator" among the stored types and the new type is not exactly that.
bool removesLastAdministrator(const QStringList& storedTypes, const QString& shownType, const QString& newType);

// The texts as they are stored: without surrounding spaces. A password that is only
// spaces becomes empty, which on saving keeps the stored password.
TypedAccount accountToStore(const TypedAccount& typed);

} // namespace core
