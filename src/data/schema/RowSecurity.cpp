#include "data/schema/RowSecurity.h"

#include "data/schema/Schema.h"

namespace data::schema {
namespace {

// Each function reads its tables through the database's own schema and never through
// pg_temp, which the server otherwise searches first: a desk could make a temporary
// "logindata" of its own there and be an administrator to itself. The schema's name is
// the server's to quote, so the function is made by the server from a format().
QString inOwnSchema(const QString& createFunction)
{
    return QStringLiteral("DO $make$ BEGIN EXECUTE format(%1, current_schema()); END $make$")
        .arg(u'\'' + QString(createFunction).replace(u'\'', QStringLiteral("''")) + u'\'');
}

QString function(const QString& signature, const QString& language, const QString& traits, const QString& body)
{
    return inOwnSchema(QStringLiteral("CREATE OR REPLACE FUNCTION %1 LANGUAGE %2 %3 SET search_path = %I, pg_temp "
                                      "AS $body$ %4 $body$")
                           .arg(signature, language, traits, body));
}

QStringList accountFunctions()
{
    return {
        function(QStringLiteral("quorvendale_is_admin() RETURNS boolean"), QStringLiteral("sql"),
                 QStringLiteral("STABLE"),
                 QStringLiteral("SELECT EXISTS (SELECT 1 FROM logindata WHERE Username = current_user "
                                "AND Usertype = 'Administrator')")),
        function(QStringLiteral("quorvendale_account_id() RETURNS integer"), QStringLiteral("sql"),
                 QStringLiteral("STABLE"),
                 QStringLiteral("SELECT UserId FROM logindata WHERE Username = current_user")),
    };
}

// Plain comparisons on the indexed owner column, the account read by sub-selects that
// run once per statement. Not through the account functions: a function's query is
// planned anew by every session that calls it, which cost a search by key more than the
// search itself, and its result is a guess to the planner; these are planned with the
// search. The policy names logindata as bound when it is made, so no search path (nor a
// desk's temporary table) can stand in for it. Administrators whose login is in the
// desk role's administrators' role see everything by a policy of their own (made by
// quorvendale-initdb, which knows the role), under which the server plans their searches
// as without row security; the last sub-select is for an Administrator whose login is
// not in that role (yet).
QString clientCondition()
{
    return QStringLiteral("(OwnerID IS NULL OR OwnerID = (SELECT UserId FROM logindata WHERE Username = current_user) "
                          "OR EXISTS (SELECT 1 FROM logindata WHERE Username = current_user AND "
                          "Usertype = 'Administrator'))");
}

QStringList clientPolicy()
{
    return {
        QStringLiteral("DROP POLICY IF EXISTS client_owner ON ClientDetails"),
        QStringLiteral("CREATE POLICY client_owner ON ClientDetails USING %1 WITH CHECK %1").arg(clientCondition()),
    };
}

// Whatever the setting: a client added with another account as its owner, or given
// another owner, is an administrator's doing (or the tables' owner's, who copies and
// restores rows).
QStringList ownerGuard()
{
    return {
        function(QStringLiteral("quorvendale_guard_owner() RETURNS trigger"), QStringLiteral("plpgsql"), QString(),
                 QStringLiteral(
                     "BEGIN "
                     "IF TG_OP = 'UPDATE' AND NEW.OwnerID IS NOT DISTINCT FROM OLD.OwnerID THEN RETURN NEW; END IF; "
                     "IF TG_OP = 'INSERT' AND (NEW.OwnerID IS NULL OR NEW.OwnerID = quorvendale_account_id()) "
                     "THEN RETURN NEW; END IF; "
                     "IF quorvendale_is_admin() OR pg_has_role(current_user, "
                     "(SELECT relowner FROM pg_class WHERE oid = TG_RELID), 'USAGE') THEN RETURN NEW; END IF; "
                     "RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege', "
                     "MESSAGE = 'only an administrator may give a client another owner'; "
                     "END")),
        QStringLiteral("DROP TRIGGER IF EXISTS client_owner_guard ON ClientDetails"),
        QStringLiteral("CREATE TRIGGER client_owner_guard BEFORE INSERT OR UPDATE OF OwnerID ON ClientDetails "
                       "FOR EACH ROW EXECUTE FUNCTION quorvendale_guard_owner()"),
    };
}

// Every desk reads the settings; only administrators write them.
QStringList settingsPolicies()
{
    const QString admin = QStringLiteral("(quorvendale_is_admin())");
    return {
        QStringLiteral("ALTER TABLE TeamSettings ENABLE ROW LEVEL SECURITY"),
        QStringLiteral("DROP POLICY IF EXISTS team_settings_read ON TeamSettings"),
        QStringLiteral("CREATE POLICY team_settings_read ON TeamSettings FOR SELECT USING (true)"),
        QStringLiteral("DROP POLICY IF EXISTS team_settings_add ON TeamSettings"),
        QStringLiteral("CREATE POLICY team_settings_add ON TeamSettings FOR INSERT WITH CHECK %1").arg(admin),
        QStringLiteral("DROP POLICY IF EXISTS team_settings_change ON TeamSettings"),
        QStringLiteral("CREATE POLICY team_settings_change ON TeamSettings FOR UPDATE USING %1 WITH CHECK %1")
            .arg(admin),
        QStringLiteral("DROP POLICY IF EXISTS team_settings_remove ON TeamSettings"),
        QStringLiteral("CREATE POLICY team_settings_remove ON TeamSettings FOR DELETE USING %1").arg(admin),
    };
}

// Row security on the clients follows the setting. A policy that asked the setting
// row by row would cost every search its text indexes even with "everyone" (the
// server then may not use an index for a comparison that could leak a hidden row's
// text), so the switch is the tables' own. Switching takes a table's exclusive lock
// for a moment, hence only when the state changes. It runs with the rights of the
// tables' owner, who made it; the settings' policies let only administrators get here.
// The deleted clients and the history follow the clients (where a database made
// before them does not have them yet, there is nothing to switch).
QStringList visibilitySwitch()
{
    return {
        function(QStringLiteral("quorvendale_apply_visibility() RETURNS trigger"), QStringLiteral("plpgsql"),
                 QStringLiteral("SECURITY DEFINER"),
                 QStringLiteral("DECLARE own boolean := EXISTS (SELECT 1 FROM TeamSettings WHERE Name = 'Visibility' "
                                "AND Value = 'own'); t regclass; "
                                "BEGIN "
                                "FOR t IN SELECT oid FROM pg_class WHERE oid IN (to_regclass('ClientDetails'), "
                                "to_regclass('DeletedClients'), to_regclass('ClientHistory')) "
                                "AND relrowsecurity IS DISTINCT FROM own LOOP "
                                "IF own THEN EXECUTE format('ALTER TABLE %%s ENABLE ROW LEVEL SECURITY', t); "
                                "ELSE EXECUTE format('ALTER TABLE %%s DISABLE ROW LEVEL SECURITY', t); END IF; "
                                "END LOOP; "
                                "RETURN NULL; "
                                "END")),
        QStringLiteral("DROP TRIGGER IF EXISTS team_visibility ON TeamSettings"),
        QStringLiteral("CREATE TRIGGER team_visibility AFTER INSERT OR UPDATE OR DELETE ON TeamSettings "
                       "FOR EACH STATEMENT EXECUTE FUNCTION quorvendale_apply_visibility()"),
    };
}

// A deleted client is seen by whoever saw it before; a history row by whoever sees its
// client, living or deleted (each EXISTS is itself held to those tables' policies, and
// looks up one client by its key). Desks only read the history: the triggers write it
// with the owner's rights, and the purge below is the only way rows leave it.
QStringList keptClientPolicies()
{
    return {
        QStringLiteral("DROP POLICY IF EXISTS deleted_client_owner ON DeletedClients"),
        QStringLiteral("CREATE POLICY deleted_client_owner ON DeletedClients USING %1 WITH CHECK %1")
            .arg(clientCondition()),
        QStringLiteral("DROP POLICY IF EXISTS history_of_seen_clients ON ClientHistory"),
        QStringLiteral("CREATE POLICY history_of_seen_clients ON ClientHistory FOR SELECT USING ("
                       "EXISTS (SELECT 1 FROM ClientDetails c WHERE c.ClientID = ClientHistory.ClientID) OR "
                       "EXISTS (SELECT 1 FROM DeletedClients d WHERE d.ClientID = ClientHistory.ClientID))"),
    };
}

// Purges what was deleted before the desk's time, but never more than the team's
// period allows by the server's own clock: a desk cannot empty the deleted clients
// early by claiming a later time. With the owner's rights, so that what a rep cannot
// see is purged too.
QStringList purgeFunction()
{
    const QString stampFormat = QStringLiteral("'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'");
    return {
        function(QStringLiteral("quorvendale_purge_deleted(p_before text) RETURNS integer"), QStringLiteral("plpgsql"),
                 QStringLiteral("SECURITY DEFINER"),
                 QStringLiteral("DECLARE days integer; cutoff text; purged integer; "
                                "BEGIN "
                                "SELECT CASE WHEN Value ~ '^[0-9]{1,6}$' THEN Value::integer END INTO days "
                                "FROM TeamSettings WHERE Name = '%1'; "
                                "IF days IS NULL OR days < 1 THEN days := %2; END IF; "
                                "cutoff := least(p_before, to_char((now() - make_interval(days => days)) "
                                "AT TIME ZONE 'UTC', %3)); "
                                "DELETE FROM ClientHistory WHERE ClientID IN "
                                "(SELECT ClientID FROM DeletedClients WHERE DeletedAt < cutoff); "
                                "DELETE FROM DeletedClients WHERE DeletedAt < cutoff; "
                                "GET DIAGNOSTICS purged = ROW_COUNT; "
                                "RETURN purged; "
                                "END")
                     .arg(kPurgePeriodSetting)
                     .arg(kDefaultPurgeDays)
                     .arg(stampFormat)),
        QStringLiteral("REVOKE ALL ON FUNCTION quorvendale_purge_deleted(text) FROM PUBLIC"),
    };
}

// The server may not use a text index for a match that comes before a row-security
// condition unless the match is marked leak-proof, which only a superuser may do; under
// the owner rule a Normal User's text search would read the whole table. This function
// looks the match up with the tables' owner's rights, so through the index, and applies
// the same rule itself, for the login that connected (session_user: inside the function
// current_user is the owner). Whoever calls it gets no row that a plain select of theirs
// would not show. It returns the rows themselves, which a search reads in place of the
// table: looked up again by key or by place, they cost a second read of every match,
// and the server, which cannot know how many rows a function returns, joined them row by
// row; ROWS makes it plan for a result of some size (joins with the small lists by hash,
// which costs a one-row result nothing).
QStringList visibleMatchesFunction()
{
    QStringList quoted;
    for (const QString& column : visibleMatchColumns())
        quoted << u'\'' + column.toLower() + u'\'';
    return {
        QStringLiteral("DROP FUNCTION IF EXISTS quorvendale_visible_matches(text, text)"),
        function(
            QStringLiteral("quorvendale_visible_matches(p_column text, p_pattern text) RETURNS SETOF ClientDetails"),
            QStringLiteral("plpgsql"), QStringLiteral("STABLE SECURITY DEFINER ROWS 10000"),
            QStringLiteral("BEGIN "
                           "IF lower(p_column) NOT IN (%1) THEN "
                           "RAISE EXCEPTION USING ERRCODE = 'invalid_parameter_value', "
                           "MESSAGE = 'no text index on the clients'' column ' || p_column; END IF; "
                           "IF NOT has_table_privilege(session_user, 'ClientDetails', 'SELECT') THEN "
                           "RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege', "
                           "MESSAGE = 'permission denied for table ClientDetails'; END IF; "
                           "RETURN QUERY EXECUTE format('SELECT * FROM ClientDetails WHERE %%s ~ $1 AND "
                           "(OwnerID IS NULL OR OwnerID = (SELECT UserId FROM logindata WHERE Username = session_user) "
                           "OR EXISTS (SELECT 1 FROM logindata WHERE Username = session_user AND "
                           "Usertype = ''Administrator''))', lower(p_column)) USING p_pattern; "
                           "END")
                .arg(quoted.join(QStringLiteral(", ")))),
    };
}

} // namespace

QStringList rowSecurityStatements(const Dialect& dialect)
{
    if (dialect.engine() != Engine::PostgreSQL)
        return {};
    return accountFunctions() + clientPolicy() + ownerGuard() + settingsPolicies() + visibilitySwitch();
}

QStringList ownerPolicyStatements(const Dialect& dialect)
{
    if (dialect.engine() != Engine::PostgreSQL)
        return {};
    return clientPolicy() + keptClientPolicies();
}

QStringList keptClientSecurityStatements(const Dialect& dialect)
{
    if (dialect.engine() != Engine::PostgreSQL)
        return {};
    // Redone so that a database upgraded from before the deleted clients switches them
    // too; the update, which changes nothing, switches them now by the setting.
    return visibilitySwitch() + keptClientPolicies() + purgeFunction() +
           QStringList{QStringLiteral("UPDATE TeamSettings SET Value = Value WHERE Name = 'Visibility'")};
}

} // namespace data::schema

namespace data::schema {

QStringList visibleMatchColumns()
{
    // Every pattern index on a server is a trigram index, whatever kind of match it
    // was made for.
    QStringList columns;
    for (const Index& index : indexes()) {
        if (index.table == QLatin1String("ClientDetails") &&
            (index.kind == IndexKind::Prefix || index.kind == IndexKind::Contains))
            columns << index.keys;
    }
    return columns;
}

QStringList visibleMatchStatements(const Dialect& dialect)
{
    if (dialect.engine() != Engine::PostgreSQL)
        return {};
    return visibleMatchesFunction();
}

} // namespace data::schema
