/*
 * Keeps role names and drops each on the server when destroyed; a failed drop only warns, and the
 * others still run.
 */
#include "support/RolesToDrop.h"

#include "support/TestDatabase.h"

RolesToDrop::~RolesToDrop()
{
    for (const QString& role : m_roles) {
        try {
            TestDatabase::runOnServer(QStringLiteral("drop role if exists \"%1\"").arg(role));
        } catch (const std::exception& error) {
            qWarning("%s", error.what());
        }
    }
}

QString RolesToDrop::dropLater(const QString& role)
{
    m_roles << role;
    return role;
}
