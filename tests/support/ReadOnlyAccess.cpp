/*
 * Changes the permissions of the ODBC files, the database folder and the database file for the
 * guard's lifetime, so that the database becomes read-only. Each path's old permissions are noted
 * in m_saved before it is changed. A process running as root also switches to the unprivileged id.
 * The destructor takes root back first and then restores the noted permissions newest first.
 */
#include "support/ReadOnlyAccess.h"

#include "support/TestDatabase.h"

#include <QFileInfo>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

constexpr QFileDevice::Permissions kReadable =
    QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ReadUser;
constexpr QFileDevice::Permissions kEnterable =
    QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kOwnerWrites = QFileDevice::WriteOwner | QFileDevice::WriteUser;

} // namespace

ReadOnlyAccess::ReadOnlyAccess(const TestDatabase& db, Part readOnlyPart)
{
    const bool fileReadOnly = readOnlyPart == Part::File;
    // The ODBC configuration must stay readable for the other user.
    const QString odbcFolder = QFileInfo(db.systemIniFile()).absolutePath();
    // The folder must be enterable as well as readable, or the ini files inside could not be
    // reached.
    setPermissions(odbcFolder, kReadable | kEnterable | kOwnerWrites);
    for (const QString& ini : {db.systemIniFile(), db.userIniFile(), odbcFolder + QStringLiteral("/odbcinst.ini")})
        setPermissions(ini, kReadable | kOwnerWrites);
    // The folder keeps its owner's write right only when the file is the read-only part; without
    // it, no new file can be made in the folder.
    setPermissions(db.folder(), kReadable | kEnterable | (fileReadOnly ? kOwnerWrites : QFileDevice::Permissions()));
    // Each case makes exactly one of folder and file unwritable: here the file keeps its write
    // right only when the folder is the read-only part.
    setPermissions(db.databaseFile(), kReadable | (fileReadOnly ? QFileDevice::Permissions() : kOwnerWrites));
    if (::geteuid() == 0) {
        // Real and effective ids both, as SQLite asks some questions of the real one;
        // root stays the saved id, so the guard can come back.
        if (::setresuid(kNobody, kNobody, 0) != 0)
            throw std::runtime_error("cannot act as the user nobody");
        m_switchedUser = true;
    }
}

ReadOnlyAccess::~ReadOnlyAccess()
{
    // Root must come back before the permissions are restored, since the unprivileged id may not
    // change them on files it does not own.
    if (m_switchedUser && ::setresuid(0, 0, 0) != 0)
        qFatal("cannot act as root again");
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it)
        QFile::setPermissions(it->path, it->permissions);
}

void ReadOnlyAccess::setPermissions(const QString& path, QFileDevice::Permissions permissions)
{
    // The old permissions are noted before the change.
    m_saved.append({path, QFile::permissions(path)});
    if (!QFile::setPermissions(path, permissions))
        throw std::runtime_error(("cannot change the permissions of " + path).toStdString());
}
