#pragma once

#include <QSqlDatabase>
#include <QString>

// The role the desks of a team server work through: it cannot log in itself; each
// person logs in as a login role of their own that is a member of it. It may read and
// change the rows of the program's tables and draw their numbers, and nothing else:
// no tables of its own, no changes to the tables, no other roles.

constexpr const char* kDefaultDeskRole = "quorvendale_desk";

// The role of desks whose data source names one fixed server login for everyone at
// them (as before each person had a login of their own): its members' desks check the
// program's stored passwords themselves, so they may read them.
QString fixedLoginRole(const QString& deskRole);
// The role of the logins whose account is of type Administrator, kept so by the
// functions that change accounts, by a trigger on the accounts whatever changes them,
// and by each run of the tool: it reads the accounts' stored passwords, so that an
// administrator's backup holds them, and sees every client, deleted client and change
// of a client by policies of its own, so that the server plans its searches as without
// row security.
QString administratorRole(const QString& deskRole);

// Why the name cannot be a desk role's, or empty when it can: a plain lower-case name
// that needs no quoting and is not one of the server's own (pg_...).
QString deskRoleNameProblem(const QString& name);

// Creates the role when it does not exist yet (also when another run creates it at the
// same moment) and grants it its rights on the program's tables as they are now; run
// again after an upgrade, it grants the same on tables added since. Runs inside the
// caller's transaction on a PostgreSQL database with the current tables, with the
// rights of their owner. Throws DbError when the name is unusable or names a role
// that can log in or has rights of its own beyond a desk's.
// It also makes the fixed-login role, keeps the accounts' passwords from the desk role,
// and makes the functions through which administrators add, change and remove people
// with their server logins (see data/accounts/ServerRoles.h).
void grantDeskRole(QSqlDatabase& db, const QString& name);

// Every login that is a member of the desk role now becomes a member of the
// fixed-login role, so desks set up before logins per person keep working after the
// upgrade that brought them.
void keepFixedLogins(QSqlDatabase& db, const QString& name);

// What became of the first administrator's server login.
enum class FirstLogin {
    Made,         // a new login of the desk role, with the new database's password
    KeptExisting, // the server had that person's login already (another team database
                  // on the same server): it keeps its password, and is this database's
                  // administrator too
    Refused,      // the server has a role of that name that is more than a desk's login:
                  // nothing was changed
};

// Makes the server login of the first administrator, a member of the desk role. A
// login of that name that exists already belongs to someone who logs in with it: its
// password is never changed from here.
FirstLogin giveFirstAdministratorLogin(QSqlDatabase& db, const QString& userName, const QString& verifier);

// The first version whose desks may log in as their own person.
constexpr int kFirstVersionWithPersonLogins = 7;
