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
        // history only through the database's own triggers (see below); accounts have
        // rights of their own (grantAccountRights).
        if (table.name != QLatin1String("SchemaVersion") && table.name != QLatin1String("ClientHistory") &&
            table.name != QLatin1String("logindata"))
            names << table.name;
    }
    return names;
}

// Desks read the accounts but not their stored passwords; whether a write to them is
// allowed is the table's row policy's to say (administrators only, see the schema's
// accountGuardStatements). The role of fixed-login desks reads whole rows, passwords
// included, which their desks check themselves, and writes the accounts as before; the
// administrators' role reads whole rows too, so that an administrator's backup holds
// the accounts.
void grantAccountRights(QSqlDatabase& db, const QString& desk)
{
    for (const QString& role : {desk, fixedLoginRole(desk), administratorRole(desk)})
        data::runStatement(db, QStringLiteral("revoke all on logindata from %1").arg(quoted(role)));
    data::runStatement(db, QStringLiteral("grant select (UserId, Username, Usertype), insert, update, delete on "
                                          "logindata to %1")
                               .arg(quoted(desk)));
    data::runStatement(db, QStringLiteral("grant select on logindata to %1, %2")
                               .arg(quoted(fixedLoginRole(desk)), quoted(administratorRole(desk))));
    data::runStatement(db, QStringLiteral("drop policy if exists logindata_fixed_desks on logindata"));
    data::runStatement(db, QStringLiteral("create policy logindata_fixed_desks on logindata to %1 using (true) with "
                                          "check (true)")
                               .arg(quoted(fixedLoginRole(desk))));
}

// What a server login of the given name is to the program: 'none' (no such role),
// 'person' (a login of the desk role with no rights of its own beyond a desk's, which
// administrators may make, rename, give a password and remove along with its account)
// or 'other' (anything else, which only the database owner changes).
QString personRoleFunction(const QString& desk)
{
    return QStringLiteral(
               "create or replace function quorvendale_person_role(p_name text) returns text language sql stable "
               "set search_path = pg_catalog, pg_temp as $$ "
               "select case when r.oid is null then 'none' "
               "when r.rolcanlogin and not (r.rolsuper or r.rolcreaterole or r.rolcreatedb or r.rolreplication or "
               "r.rolbypassrls) "
               "and exists (select 1 from pg_auth_members a join pg_roles d on d.oid = a.roleid "
               "where a.member = r.oid and d.rolname = '%1') "
               "and not exists (select 1 from pg_auth_members a join pg_roles g on g.oid = a.roleid "
               "where a.member = r.oid and (g.rolsuper or g.rolcreaterole or g.rolcreatedb or g.rolreplication or "
               "g.rolbypassrls or g.rolcanlogin or g.rolname like 'pg\\_%')) "
               "then 'person' else 'other' end "
               "from (select p_name as name) wanted left join pg_roles r on r.rolname = wanted.name $$")
        .arg(desk);
}

// The functions through which administrators keep the server logins in step with the
// accounts. They run with the owner's rights (who may make roles), so each checks
// first that the one who called it is an administrator: the session's login, since
// inside them current_user is the owner. Names reach the role statements only through
// format('%I'), passwords only as SCRAM verifiers made on the desk.
QStringList personFunctions(const QString& desk, const QString& schema)
{
    const QString header = QStringLiteral("set search_path = %1, pg_temp as $$ ").arg(schema);
    const QString definer = QStringLiteral("language plpgsql security definer ") + header;
    const QString notPlain =
        QStringLiteral("raise exception 'permission denied: the server login % is no plain desk login; only the "
                       "database owner may change it', %1 using errcode = 'insufficient_privilege'; ");
    return {
        QStringLiteral("create or replace function quorvendale_require_admin() returns void language plpgsql stable ") +
            header +
            QStringLiteral("begin if not exists (select 1 from logindata where Username = session_user and Usertype = "
                           "'Administrator') then raise exception 'permission denied: only an administrator of "
                           "Quorvendale may change accounts' using errcode = 'insufficient_privilege'; end if; end $$"),
        QStringLiteral("create or replace function quorvendale_give_login(p_name text, p_verifier text) returns void "
                       "language plpgsql ") +
            header +
            QStringLiteral("begin "
                           "if p_verifier is null or p_verifier not like 'SCRAM-SHA-256$%' then raise exception "
                           "'a password reaches the server only as a SCRAM verifier' using errcode = "
                           "'invalid_parameter_value'; end if; "
                           "if octet_length(p_name) > 63 then raise exception 'a server login''s name has at most 63 "
                           "bytes' using errcode = 'name_too_long'; end if; "
                           "case quorvendale_person_role(p_name) "
                           "when 'none' then execute format('create role %I login in role %I password %L', p_name, "
                           "'%1', p_verifier); "
                           "when 'person' then execute format('alter role %I password %L', p_name, p_verifier); "
                           "else ")
                .arg(desk) +
            notPlain.arg(QStringLiteral("p_name")) + QStringLiteral("end case; end $$"),
        QStringLiteral("create or replace function quorvendale_keep_admin_right(p_name text, p_type text) returns "
                       "void language plpgsql ") +
            header +
            QStringLiteral("begin if quorvendale_person_role(p_name) <> 'person' then return; end if; "
                           "if p_type = 'Administrator' then execute format('grant %I to %I', '%1', p_name); "
                           "else execute format('revoke %I from %I', '%1', p_name); end if; end $$")
                .arg(administratorRole(desk)),
        QStringLiteral("create or replace function quorvendale_add_person(p_name text, p_verifier text, p_type text) "
                       "returns integer ") +
            definer +
            QStringLiteral("declare v_id integer; begin perform quorvendale_require_admin(); "
                           "insert into logindata (Username, Password, Usertype) values (p_name, null, p_type) "
                           "returning UserId into v_id; "
                           "perform quorvendale_give_login(p_name, p_verifier); "
                           "perform quorvendale_keep_admin_right(p_name, p_type); return v_id; end $$"),
        QStringLiteral("create or replace function quorvendale_change_person(p_user_id integer, p_name text, p_type "
                       "text, p_verifier text) returns boolean ") +
            definer +
            QStringLiteral("declare v_old text; begin perform quorvendale_require_admin(); "
                           "select Username into v_old from logindata where UserId = p_user_id for update; "
                           "if not found then return false; end if; "
                           "update logindata set Username = p_name, Usertype = p_type where UserId = p_user_id; "
                           "if v_old is distinct from p_name then "
                           "if v_old = session_user then raise exception 'permission denied: an administrator cannot "
                           "rename the account they are logged in with; another administrator can' using errcode = "
                           "'insufficient_privilege'; end if; "
                           "if quorvendale_person_role(p_name) <> 'none' then raise exception 'duplicate key value "
                           "violates unique constraint \"ux_login_username\": the server has a login named %', "
                           "p_name using errcode = 'unique_violation'; end if; "
                           "case quorvendale_person_role(v_old) "
                           "when 'person' then execute format('alter role %I rename to %I', v_old, p_name); "
                           "when 'none' then null; else ") +
            notPlain.arg(QStringLiteral("v_old")) +
            QStringLiteral("end case; end if; "
                           "if p_verifier is not null then perform quorvendale_give_login(p_name, p_verifier); end if; "
                           "perform quorvendale_keep_admin_right(p_name, p_type); return true; end $$"),
        QStringLiteral("create or replace function quorvendale_remove_person(p_user_id integer) returns boolean ") +
            definer +
            QStringLiteral("declare v_name text; begin perform quorvendale_require_admin(); "
                           "select Username into v_name from logindata where UserId = p_user_id for update; "
                           "if not found then return false; end if; "
                           "if v_name = session_user then raise exception 'permission denied: an administrator cannot "
                           "remove the account they are logged in with' using errcode = 'insufficient_privilege'; "
                           "end if; "
                           "delete from logindata where UserId = p_user_id; "
                           "if quorvendale_person_role(v_name) = 'person' then execute format('drop role %I', "
                           "v_name); end if; return true; end $$"),
    };
}

// Administrators see and change every client by policies of their own, named for
// their role: the server folds a "true" of a policy that applies into the whole
// rule, so it plans an administrator's search as without row security, text indexes
// and all, instead of checking each row against the Normal Users' rule. Only this
// tool knows the role's name, hence here and not with the other policies.
void letAdministratorsSeeAll(QSqlDatabase& db, const QString& desk)
{
    const struct {
        const char* table;
        const char* policy;
        const char* rule;
    } policies[] = {
        {"ClientDetails", "client_administrators", "TO %1 USING (true) WITH CHECK (true)"},
        {"DeletedClients", "deleted_client_administrators", "TO %1 USING (true) WITH CHECK (true)"},
        {"ClientHistory", "history_administrators", "FOR SELECT TO %1 USING (true)"},
    };
    for (const auto& p : policies) {
        data::runStatement(
            db, QStringLiteral("drop policy if exists %1 on %2").arg(QLatin1String(p.policy), QLatin1String(p.table)));
        data::runStatement(
            db, QStringLiteral("create policy %1 on %2 ").arg(QLatin1String(p.policy), QLatin1String(p.table)) +
                    QString::fromLatin1(p.rule).arg(quoted(administratorRole(desk))));
    }
}

// The administrators' role follows the accounts' types however they change: through
// the program's functions or by any statement an administrator (or a fixed-login
// desk) runs on the accounts. A demoted, renamed or removed administrator's login thus
// loses at once what the role's policies give. With the owner's rights, who may grant
// the role; a trigger function cannot be called by itself. A session keeps the plans
// of its prepared statements, made under the policies its login had then; granting
// the desks their reading rights once more marks the tables changed, which has every
// session plan them anew, under the policies its login has now. Revoking a role the
// login does not have only warns, which is no news to whoever changed the account.
QStringList accountTypeTrigger(const QString& desk, const QString& schema)
{
    return {
        QStringLiteral("create or replace function quorvendale_follow_account_type() returns trigger language "
                       "plpgsql security definer set search_path = %1, pg_temp set client_min_messages = error as $$ "
                       "begin "
                       "if TG_OP <> 'INSERT' and OLD.Username is not null and (TG_OP = 'DELETE' or OLD.Username is "
                       "distinct from NEW.Username) then "
                       "perform quorvendale_keep_admin_right(OLD.Username, 'Normal User'); end if; "
                       "if TG_OP <> 'DELETE' and NEW.Username is not null then "
                       "perform quorvendale_keep_admin_right(NEW.Username, NEW.Usertype); end if; "
                       "grant select on ClientDetails, DeletedClients, ClientHistory to %2; "
                       "return null; end $$")
            .arg(schema, quoted(desk)),
        QStringLiteral("revoke all on function quorvendale_follow_account_type() from public"),
        QStringLiteral("drop trigger if exists logindata_follow_type on logindata"),
        QStringLiteral("create trigger logindata_follow_type after insert or delete or update of Username, Usertype "
                       "on logindata for each row execute function quorvendale_follow_account_type()"),
    };
}

void createPersonFunctions(QSqlDatabase& db, const QString& desk)
{
    const QString schema = data::queryValue(db, QStringLiteral("select quote_ident(current_schema())")).toString();
    data::runStatement(db, personRoleFunction(desk));
    for (const QString& statement : personFunctions(desk, schema) + accountTypeTrigger(desk, schema))
        data::runStatement(db, statement);
    data::runStatement(db, QStringLiteral("revoke all on function quorvendale_person_role(text), "
                                          "quorvendale_require_admin(), quorvendale_give_login(text, text), "
                                          "quorvendale_keep_admin_right(text, text), "
                                          "quorvendale_add_person(text, text, text), "
                                          "quorvendale_change_person(integer, text, text, text), "
                                          "quorvendale_remove_person(integer) from public"));
    data::runStatement(db, QStringLiteral("grant execute on function quorvendale_add_person(text, text, text), "
                                          "quorvendale_change_person(integer, text, text, text), "
                                          "quorvendale_remove_person(integer) to %1")
                               .arg(quoted(desk)));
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

QString fixedLoginRole(const QString& deskRole)
{
    return deskRole + QStringLiteral("_fixed");
}

QString administratorRole(const QString& deskRole)
{
    return deskRole + QStringLiteral("_admin");
}

QString deskRoleNameProblem(const QString& name)
{
    // Room is left for the names of the roles made from it, which add "_fixed" or "_admin".
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,56}$"));
    if (!plain.match(name).hasMatch())
        return QStringLiteral("the desk role's name \"%1\" is not a plain name (lower-case letters a to z, digits and "
                              "_, starting with a letter or _, at most 57 characters)")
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
    for (const QString& role : {name, fixedLoginRole(name), administratorRole(name)}) {
        createUnlessPresent(db, role);
        refuseMightierRole(db, role);
    }
    data::runStatement(db, QStringLiteral("grant select, insert, update, delete on %1 to %2")
                               .arg(tablesWithRowRights().join(QStringLiteral(", ")), quoted(name)));
    grantAccountRights(db, name);
    data::runStatement(db, QStringLiteral("grant select on SchemaVersion to %1").arg(quoted(name)));
    // A desk only reads the history: the triggers write it as the tables' owner, and it
    // leaves only with its deleted clients, through the purge that keeps to the team's
    // period (a database made before then gave desks more).
    data::runStatement(db, QStringLiteral("revoke insert, update, delete on ClientHistory from %1").arg(quoted(name)));
    data::runStatement(db, QStringLiteral("grant select on ClientHistory to %1").arg(quoted(name)));
    data::runStatement(
        db, QStringLiteral("grant execute on function quorvendale_purge_deleted(text) to %1").arg(quoted(name)));
    grantSequences(db, name);
    createPersonFunctions(db, name);
    letAdministratorsSeeAll(db, name);
    // Types changed outside the program since the last run take their right along.
    data::runStatement(db, QStringLiteral("select quorvendale_keep_admin_right(Username, Usertype) from logindata "
                                          "where Username is not null"));
}

void keepFixedLogins(QSqlDatabase& db, const QString& name)
{
    data::runStatement(db, QStringLiteral("do $$ declare r record; begin for r in select m.rolname from "
                                          "pg_auth_members a join pg_roles m on m.oid = a.member join pg_roles d on "
                                          "d.oid = a.roleid where d.rolname = '%1' and m.rolcanlogin loop execute "
                                          "format('grant %I to %I', '%2', r.rolname); end loop; end $$")
                               .arg(name, fixedLoginRole(name)));
}

FirstLogin giveFirstAdministratorLogin(QSqlDatabase& db, const QString& userName, const QString& verifier)
{
    const QString role =
        data::queryValue(db, QStringLiteral("select quorvendale_person_role(?)"), {userName}).toString();
    if (role == QLatin1String("other"))
        return FirstLogin::Refused;
    if (role == QLatin1String("none"))
        data::queryValue(db, QStringLiteral("select quorvendale_give_login(?, ?)"), {userName, verifier});
    data::queryValue(db, QStringLiteral("select quorvendale_keep_admin_right(?, 'Administrator')"), {userName});
    return role == QLatin1String("none") ? FirstLogin::Made : FirstLogin::KeptExisting;
}
