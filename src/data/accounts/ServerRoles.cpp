/*
 * Keeps a desk account and the database server login of the same name in step by calling the
 * database functions quorvendale_add_person, quorvendale_change_person and
 * quorvendale_remove_person through query. Before a password is sent, libpq turns it into a
 * SCRAM-SHA-256 verifier on a connection object that never reaches a server, so only the verifier
 * goes out. Every name is checked against the server's byte limit before any query runs. Change
 * and remove read the function's single returned field as whether the account was found.
 */
#include "data/accounts/ServerRoles.h"

#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/engine/WriteErrors.h"

#include <libpq-fe.h>
#include <memory>

namespace data {
namespace {

// libpq makes a verifier only for a connection object, of which it uses nothing but
// the room for an error message when the method is named; one that never connects
// (its options are refused before any network) will do, so no server is asked.
struct OfflineConnection {
    PGconn* conn = PQconnectStart("quorvendale_offline=1");
    ~OfflineConnection() { PQfinish(conn); }
};

void checkLoginName(const QString& userName)
{
    // Counts UTF-8 bytes, not characters. For example, a 40-letter name with 30 accented letters
    // takes 10 + 60 = 70 bytes and is refused.
    if (userName.toUtf8().size() > kServerLoginNameBytes) {
        throw TooLongError(QStringLiteral("On the database server a user name may be at most %1 bytes long (a "
                                          "letter outside A to Z takes two or more). Nothing was saved.")
                               .arg(kServerLoginNameBytes));
    }
}

QVariant verifierOrNull(const QString& password)
{
    // An empty password becomes a typed null string, which the change function takes as "keep the
    // login's password". Any other text is replaced by its verifier, so the clear password is
    // never bound.
    return password.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(serverPasswordVerifier(password));
}

void throwUnlessFound(const QVariant& found, qint16 userId)
{
    if (!found.toBool())
        throw MissingRowError(
            QStringLiteral("The user account with number %1 was not found in the database.").arg(userId));
}

} // namespace

QString serverPasswordVerifier(const QString& password)
{
    const OfflineConnection offline;
    const QByteArray clear = password.toUtf8();
    std::unique_ptr<char, decltype(&PQfreemem)> verifier(
        PQencryptPasswordConn(offline.conn, clear.constData(), "", "scram-sha-256"), &PQfreemem);
    // A null result from libpq is raised as DbError, so an empty verifier is never handed to the
    // server.
    if (!verifier)
        throw DbError(QStringLiteral("The password could not be prepared for the database server."));
    // A SCRAM verifier is plain ASCII, so Latin-1 decoding keeps it byte for byte.
    return QString::fromLatin1(verifier.get());
}

qint64 addPerson(const ConnectionScope&, const QString& userName, const QString& password, const QString& userType)
{
    checkLoginName(userName);
    return query(QStringLiteral("select quorvendale_add_person(?, ?, ?)"),
                 {userName, serverPasswordVerifier(password), userType})
        .field(0)
        .toLongLong();
}

void changePerson(const ConnectionScope&, qint16 userId, const QString& userName, const QString& newPassword,
                  const QString& userType)
{
    checkLoginName(userName);
    throwUnlessFound(query(QStringLiteral("select quorvendale_change_person(?, ?, ?, ?)"),
                           {userId, userName, userType, verifierOrNull(newPassword)})
                         .field(0),
                     userId);
}

void removePerson(const ConnectionScope&, qint16 userId)
{
    throwUnlessFound(query(QStringLiteral("select quorvendale_remove_person(?)"), {userId}).field(0), userId);
}

} // namespace data
