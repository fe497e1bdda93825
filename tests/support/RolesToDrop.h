#pragma once

#include <QString>
#include <QStringList>

// Roles a test made on the server. They belong to the whole server, not to the test's
// database, so they are dropped when this goes (declare it before the database).
class RolesToDrop {
public:
    RolesToDrop() = default;
    RolesToDrop(const RolesToDrop&) = delete;
    RolesToDrop& operator=(const RolesToDrop&) = delete;
    ~RolesToDrop();

    // Notes the role for dropping and gives its name back.
    QString dropLater(const QString& role);

private:
    QStringList m_roles;
};
