#include "data/schema/SyncStamps.h"

namespace data::schema {
namespace {

const QString kStampFunction = QStringLiteral("quorvendale_sync_stamp");

QStringList stampTrigger(const QString& table)
{
    const QString trigger = QStringLiteral("%1_%2").arg(kStampFunction, table.toLower());
    return {
        QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(trigger, table),
        QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION %3()")
            .arg(trigger, table, kStampFunction),
    };
}

// A desk sees only the changes it brought itself: another desk's change numbers would
// tell it nothing, and its clients' numbers may be ones it must not see.
QStringList appliedPolicies()
{
    const QString own = QStringLiteral("(AppliedBy = current_user)");
    return {
        QStringLiteral("ALTER TABLE SyncApplied ENABLE ROW LEVEL SECURITY"),
        QStringLiteral("DROP POLICY IF EXISTS sync_applied_read ON SyncApplied"),
        QStringLiteral("CREATE POLICY sync_applied_read ON SyncApplied FOR SELECT USING %1").arg(own),
        QStringLiteral("DROP POLICY IF EXISTS sync_applied_add ON SyncApplied"),
        QStringLiteral("CREATE POLICY sync_applied_add ON SyncApplied FOR INSERT WITH CHECK %1").arg(own),
    };
}

} // namespace

QStringList syncStampStatements(const Dialect& dialect)
{
    if (dialect.engine() != Engine::PostgreSQL)
        return {};
    // The transaction's number as a plain bigint: xid8 has no cast to one of its own.
    QStringList statements{QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $fn$ "
                                          "BEGIN NEW.SyncStamp := pg_current_xact_id()::text::bigint; RETURN NEW; "
                                          "END $fn$")
                               .arg(kStampFunction)};
    statements << stampTrigger(QStringLiteral("ClientDetails")) << stampTrigger(QStringLiteral("DeletedClients"));
    statements << appliedPolicies();
    return statements;
}

} // namespace data::schema
