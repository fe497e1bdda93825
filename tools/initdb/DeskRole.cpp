#include "DeskRole.h"

#include "data/engine/DbError.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// A role name is an identifier, which no statement can take as a bound value; only a
// name checked by deskRoleNameProblem() is ever written into one, and always quoted.
QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

void createUnlessPresent(QSqlDatabase& db, const QString& name)
{
    // A second run at the same moment (another database of the same server) finds the
    // name taken only when it tries, hence the exception handler.
    data::runStatement(db, QStringLiteral("do $$ begin create role %1 nologin; exception when duplicate_object or "
                                          "unique_violation then null; end $$")
                               .arg(quoted(name)));
}

void refuseMightierRole(QSqlDatabase& db, const QString& name)
{
    const QVariant mightier = data::queryValue(db,
                                               QStringLiteral("select rolcanlogin or rolsuper or rolcreaterole or "
                                                              "rolcreatedb or rolreplication or rolbypassrls "
                                                              "from pg_roles where rolname = ?"),
                                               {name});
    if (mightier.toBool()) {
        throw data::DbError(QStringLiteral("the role %1 already exists and can log in or has rights beyond a desk's; "
                                           "name another one with --desk-role")
                                .arg(name));
    }
}

QStringList tablesWithRowRights()
{
    QStringList names;
    for (const data::schema::Table& table : data::schema::tables()) {
        // The version changes only with the tables, which is the owner's work; the
        // history only through the database's own triggers (see below).
        if (table.name != QLatin1String("SchemaVersion") && table.name != QLatin1String("ClientHistory"))
            names << table.name;
    }
    return names;
}

void grantSequences(QSqlDatabase& db, const QString& name)
{
    for (const data::schema::Table& table : data::schema::tables()) {
        for (const data::schema::Column& column : table.columns) {
            if (column.kind != data::schema::Kind::AutoId)
                continue;
            // The server names the serial column's sequence, quoted as a name needs it.
            const QString sequence = data::queryValue(db, QStringLiteral("select pg_get_serial_sequence(?, ?)"),
                                                      {table.name, column.name.toLower()})
                                         .toString();
            if (sequence.isEmpty())
                throw data::DbError(QStringLiteral("the key %1 of %2 has no sequence").arg(column.name, table.name));
            data::runStatement(db,
                               QStringLiteral("grant usage, select on sequence %1 to %2").arg(sequence, quoted(name)));
        }
    }
}

} // namespace

QString deskRoleNameProblem(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch())
        return QStringLiteral("the desk role's name \"%1\" is not a plain name (lower-case letters a to z, digits and "
                              "_, starting with a letter or _, at most 63 characters)")
            .arg(name);
    if (name.startsWith(QLatin1String("pg_")))
        return QStringLiteral("names starting with pg_ belong to the server");
    return {};
}

void grantDeskRole(QSqlDatabase& db, const QString& name)
{
    const QString problem = deskRoleNameProblem(name);
    if (!problem.isEmpty())
        throw data::DbError(problem);
    createUnlessPresent(db, name);
    refuseMightierRole(db, name);
    data::runStatement(db, QStringLiteral("grant select, insert, update, delete on %1 to %2")
                               .arg(tablesWithRowRights().join(QStringLiteral(", ")), quoted(name)));
    data::runStatement(db, QStringLiteral("grant select on SchemaVersion to %1").arg(quoted(name)));
    // A desk reads the history and purges it with the deleted clients it belongs to;
    // the triggers write it as the tables' owner.
    data::runStatement(db, QStringLiteral("grant select, delete on ClientHistory to %1").arg(quoted(name)));
    grantSequences(db, name);
}
