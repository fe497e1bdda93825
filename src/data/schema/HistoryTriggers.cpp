/*
 * Builds the SQL that makes ClientDetails record its own field changes into ClientHistory, as
 * triggers on a database file and as one trigger function plus two triggers on a PostgreSQL
 * server. historyColumns picks the followed columns from the schema, and both builders generate
 * one history row per followed column from that list, so the list and the triggers stay in step
 * whenever the statements are run again. personExpression and nowStampExpression supply who and
 * when, shared by the server function and by callers that stamp changes themselves. The pause and
 * resume pair brackets a whole-database copy on a server.
 */
#include "data/schema/HistoryTriggers.h"

#include "data/schema/Schema.h"

namespace data::schema {
namespace {

const QString kClients = QStringLiteral("ClientDetails");
const QString kAdded = QStringLiteral("quorvendale_history_added");
const QString kChanged = QStringLiteral("quorvendale_history_changed");
const QString kFunction = QStringLiteral("quorvendale_client_history");
const QString kInsertInto =
    QStringLiteral("INSERT INTO ClientHistory (ClientID, ColumnName, OldValue, NewValue, ChangedBy, ChangedAt) ");

bool isFollowed(const QString& name)
{
    // Matching ignores letter case, so a column spelled "changedby" in the schema is still
    // skipped.
    for (const char* skipped : {"Comments", "RowVersion", "ChangedBy", "ChangedAt", "LastModifiedOn", "SyncStamp"}) {
        if (name.compare(QLatin1String(skipped), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

// A new client's empty texts are no change worth a row.
QStringList sqliteStatements(const QString& pausedWhile)
{
    // The insert trigger already has a WHEN clause, so the pause joins it with AND; the update
    // trigger has none, so whenRunning opens its own WHEN. With pausedWhile "x" they give " AND
    // NOT (x)" and " WHEN NOT (x)".
    const QString running = pausedWhile.isEmpty() ? QString() : QStringLiteral(" AND NOT (%1)").arg(pausedWhile);
    const QString whenRunning = pausedWhile.isEmpty() ? QString() : QStringLiteral(" WHEN NOT (%1)").arg(pausedWhile);
    const QString stamp = nowStampExpression(Dialect(Engine::SQLite));
    QStringList added;
    QStringList changed;
    for (const QString& column : historyColumns()) {
        added << kInsertInto + QStringLiteral("SELECT new.ClientID, '%1', NULL, new.%1, new.ChangedBy, %2 "
                                              "WHERE new.%1 IS NOT NULL AND new.%1 <> '';")
                                   .arg(column, stamp);
        // IS NOT compares NULLs as values, so a field going from NULL to text, or back, still gets
        // a row, while an unchanged field gets none.
        changed << kInsertInto + QStringLiteral("SELECT new.ClientID, '%1', old.%1, new.%1, new.ChangedBy, %2 "
                                                "WHERE old.%1 IS NOT new.%1;")
                                     .arg(column, stamp);
    }
    // A client brought back from the deleted ones keeps the history it had.
    return {
        QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(kAdded),
        QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(kChanged),
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 "
                       "WHEN NOT EXISTS (SELECT 1 FROM DeletedClients WHERE ClientID = new.ClientID)%3 BEGIN %4 END")
            .arg(kAdded, kClients, running, added.join(u' ')),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3%4 BEGIN %5 END")
            .arg(kChanged, historyColumns().join(QStringLiteral(", ")), kClients, whenRunning, changed.join(u' ')),
    };
}

// Dates as ISO text whatever the session's DateStyle.
QString serverText(const QString& operand, Kind kind)
{
    // Every value is cast to text because one VALUES list holds all columns, and each of its
    // columns needs a single type.
    if (kind == Kind::Date)
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(operand);
    return operand + QStringLiteral("::text");
}

// A single function serves both triggers and branches on TG_OP. The insert branch returns early
// for a client listed in DeletedClients. Its WHERE n <> '' also drops NULLs, since a comparison
// with NULL is never true.
QString serverFunction()
{
    QStringList added;
    QStringList changed;
    for (const QString& name : historyColumns()) {
        const Kind kind = column(kClients, name).kind;
        added << QStringLiteral("('%1', %2)").arg(name, serverText(QStringLiteral("new.") + name, kind));
        changed << QStringLiteral("('%1', %2, %3)")
                       .arg(name, serverText(QStringLiteral("old.") + name, kind),
                            serverText(QStringLiteral("new.") + name, kind));
    }
    // Runs as the tables' owner, so that desks need no right to write the history
    // themselves (and cannot forge it); inside, current_user is that owner, and
    // session_user the login that made the change.
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
               "SET search_path FROM CURRENT AS $fn$ "
               "DECLARE who text := %2; stamp text := %3; "
               "BEGIN "
               "IF TG_OP = 'INSERT' THEN "
               "IF EXISTS (SELECT 1 FROM DeletedClients WHERE ClientID = new.ClientID) THEN RETURN NULL; END IF; "
               "%4 SELECT new.ClientID, c, NULL, n, who, stamp FROM (VALUES %5) AS v(c, n) WHERE n <> ''; "
               "ELSE "
               "%4 SELECT new.ClientID, c, o, n, who, stamp FROM (VALUES %6) AS v(c, o, n) "
               "WHERE o IS DISTINCT FROM n; "
               "END IF; "
               "RETURN NULL; "
               "END $fn$")
        .arg(kFunction,
             QString(personExpression(Dialect(Engine::PostgreSQL)))
                 .replace(QStringLiteral("?"), QStringLiteral("new.ChangedBy")),
             nowStampExpression(Dialect(Engine::PostgreSQL)), kInsertInto, added.join(QStringLiteral(", ")),
             changed.join(QStringLiteral(", ")));
}

// The function comes first because both CREATE TRIGGER statements name it. CREATE OR REPLACE and
// DROP IF EXISTS let the whole list run again on a database that already has them.
QStringList serverStatements()
{
    return {
        serverFunction(),
        QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(kAdded, kClients),
        QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(kChanged, kClients),
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION %3()")
            .arg(kAdded, kClients, kFunction),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %4()")
            .arg(kChanged, historyColumns().join(QStringLiteral(", ")), kClients, kFunction),
    };
}

} // namespace

QStringList historyColumns()
{
    QStringList names;
    const std::vector<Column>& columns = table(kClients).columns;
    // Starting one past the first column skips the key, so the schema must list the key first and
    // have at least one column.
    for (auto c = columns.begin() + 1; c != columns.end(); ++c) {
        if (isFollowed(c->name))
            names << c->name;
    }
    return names;
}

QStringList historyTriggerStatements(const Dialect& dialect, const QString& pausedWhile)
{
    // pausedWhile is used only on a file; a server's triggers are paused with
    // pauseHistoryStatements instead.
    return dialect.engine() == Engine::PostgreSQL ? serverStatements() : sqliteStatements(pausedWhile);
}

QString personExpression(const Dialect& dialect)
{
    if (dialect.engine() == Engine::PostgreSQL)
        return QStringLiteral("coalesce((SELECT Username FROM logindata WHERE Username = session_user), ?)");
    return QStringLiteral("?");
}

QString nowStampExpression(const Dialect& dialect)
{
    if (dialect.engine() == Engine::PostgreSQL)
        return QStringLiteral("to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')");
    // Both forms give UTC text as YYYY-MM-DDTHH:MM:SSZ, so stamps from either engine sort and
    // compare alike.
    return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%SZ', 'now')");
}

QStringList pauseHistoryStatements(const Dialect& dialect)
{
    if (dialect.engine() != Engine::PostgreSQL)
        return {};
    // Only the insert trigger is disabled, because a copy only inserts clients. Every pause must
    // be followed by resumeHistoryStatements, or new clients on the server go unrecorded.
    return {QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER %2").arg(kClients, kAdded)};
}

QStringList resumeHistoryStatements(const Dialect& dialect)
{
    if (dialect.engine() != Engine::PostgreSQL)
        return {};
    return {QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER %2").arg(kClients, kAdded)};
}

} // namespace data::schema
