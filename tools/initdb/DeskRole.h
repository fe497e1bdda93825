#pragma once

#include <QSqlDatabase>
#include <QString>

// The role the desks of a team server work through: it cannot log in itself; each
// person logs in as a login role of their own that is a member of it. It may read and
// change the rows of the program's tables and draw their numbers, and nothing else:
// no tables of its own, no changes to the tables, no other roles.

constexpr const char* kDefaultDeskRole = "quorvendale_desk";

// Why the name cannot be a desk role's, or empty when it can: a plain lower-case name
// that needs no quoting and is not one of the server's own (pg_...).
QString deskRoleNameProblem(const QString& name);

// Creates the role when it does not exist yet (also when another run creates it at the
// same moment) and grants it its rights on the program's tables as they are now; run
// again after an upgrade, it grants the same on tables added since. Runs inside the
// caller's transaction on a PostgreSQL database with the current tables, with the
// rights of their owner. Throws DbError when the name is unusable or names a role
// that can log in or has rights of its own beyond a desk's.
void grantDeskRole(QSqlDatabase& db, const QString& name);
