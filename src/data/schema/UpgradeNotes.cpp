#include "data/schema/UpgradeNotes.h"

#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/schema/SchemaUpgrade.h"

#include <QSqlError>
#include <QSqlQuery>

namespace data {
namespace {

// Made only when an upgrade has something to tell, and gone again once it was told,
// so a database normally holds no such table.
const QString kNotesTable = QStringLiteral("UpgradeNotes");

} // namespace

void keepUpgradeNotes(QSqlDatabase& db, const Dialect& dialect, const QStringList& notes)
{
    if (notes.isEmpty())
        return;
    runStatement(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (NoteID %2, Note TEXT NOT NULL)")
                         .arg(kNotesTable, dialect.autoIdColumn()));
    for (const QString& note : notes)
        runStatement(db, QStringLiteral("INSERT INTO %1 (Note) VALUES (?)").arg(kNotesTable), {note});
}

QStringList takeUpgradeNotes(QSqlDatabase& db, const Dialect& dialect)
{
    if (queryValue(db, dialect.tableCountQuery(), {kNotesTable}).toLongLong() == 0)
        return {};
    const QString sql = QStringLiteral("select Note from %1 order by NoteID").arg(kNotesTable);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(QStringLiteral("%1 (%2)").arg(q.lastError().text(), sql));
    QStringList notes;
    while (q.next())
        notes << q.value(0).toString();
    q.finish();
    runStatement(db, QStringLiteral("DROP TABLE %1").arg(kNotesTable));
    return notes;
}

QStringList takeUpgradeNotes()
{
    QStringList notes;
    try {
        ConnectionScope connection;
        runTransaction([&] {
            QSqlDatabase db = sharedDatabase();
            notes = takeUpgradeNotes(db, currentDialect());
        });
    } catch (const DbError&) {
        // Told at a later login instead; the notes are no reason to keep anyone out.
        return {};
    }
    return notes;
}

} // namespace data
