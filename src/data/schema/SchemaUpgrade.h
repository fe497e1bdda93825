#pragma once

#include "data/engine/DbError.h"
#include "data/engine/Dialect.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace data {

// A database made by a newer program than this one; nothing in it was changed.
class NewerSchemaError : public DbError {
public:
    using DbError::DbError;
};

// The version recorded in the database the connection is open on: 0 when it holds no
// Quorvendale tables at all, 1 for a database made before versions were recorded.
int readSchemaVersion(QSqlDatabase& db, const Dialect& dialect);

struct SchemaChange {
    int fromVersion = 0; // 0: the tables were created
    int toVersion = 0;
    // What the upgrade changed in the rows, one sentence each (also kept in the
    // database for the administrator: see UpgradeNotes.h).
    QStringList notes = {};
};

// Fills an empty database: the tables and indexes, the version, and whatever
// fillNewDatabase adds (seed rows, the first account). Brings a database of an older
// version up to the current one through each upgrade step in turn (numbering apart
// the repeated names of files made before names had to be unique, and keeping a note
// of each for the administrator). Then runs
// whenCurrent, if given, on the database with the current tables, whatever it held
// before. All of it happens in one transaction: on any failure nothing is changed. A
// newer database throws NewerSchemaError; an empty one with no fillNewDatabase given
// throws DbError.
using NewDatabaseFiller = std::function<void(QSqlDatabase& db)>;
SchemaChange prepareSchema(QSqlDatabase& db, const Dialect& dialect, const NewDatabaseFiller& fillNewDatabase = {},
                           const NewDatabaseFiller& whenCurrent = {});

// Where a long upgrade step run on the calling thread tells how far it got (rows done
// of total; total 0 when not known), for as long as the object lives: the program
// shows it while it opens an older database for the first time.
class UpgradeProgressScope {
public:
    using Report = std::function<void(qint64 done, qint64 total)>;
    explicit UpgradeProgressScope(Report report);
    ~UpgradeProgressScope();
    UpgradeProgressScope(const UpgradeProgressScope&) = delete;
    UpgradeProgressScope& operator=(const UpgradeProgressScope&) = delete;

private:
    Report m_report;
    const Report* m_outer;
};

// The program's own check when it opens a database: an older one is upgraded (one
// transaction), a newer or an empty one is refused with DbError.
void checkOnFirstOpen(QSqlDatabase& db, const Dialect& dialect);

// Hands the engine the program's tables: the check above on each database's first
// open, and the unique indexes' names. Every program that opens the shared
// connection calls it once at start.
void useProgramSchema();

// Runs one statement on the given connection with its values bound. Throws DbError.
void runStatement(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// Runs a statement and reads field 0 of its first row (null when there is none).
QVariant queryValue(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

} // namespace data
