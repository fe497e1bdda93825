#pragma once

#include "data/engine/Dialect.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace data::schema {

// The tables, columns and indexes of a Quorvendale database, defined once: the
// statements that create them on either engine, the length checks made before a
// write and the maximum lengths of the boxes that edit them all come from here.

// The version of the tables described below. A database records the version it was
// made or last upgraded to; version 1 is a file made before versions were recorded.
constexpr int kCurrentVersion = 14;

// BigInteger holds what an INTEGER of a server cannot: a transaction's number.
enum class Kind { AutoId, Integer, BigInteger, Text, Date, Time };

struct Column {
    QString name;
    Kind kind = Kind::Text;
    // Characters a text column holds at most; 0 for no limit.
    int maxLength = 0;
    bool notNull = false;
    // How the value is named to the user when it is refused, e.g. "city name".
    QString caption;
    // The SQL literal a row gets when a statement leaves the column out; empty for none.
    QString defaultValue = {};
};

struct Table {
    QString name;
    std::vector<Column> columns;
};

enum class IndexKind {
    Plain,
    // No two rows may share the key (or its lower-case form, for the columns given
    // through lower()).
    Unique,
    // No two rows may share the key, which the program never repeats (no name that an
    // upgrade would number apart).
    UniqueKey,
    // Serves case-insensitive "starts with" searches.
    Prefix,
    // Serves case-insensitive "contains" searches, where the engine has an index for it.
    Contains,
    // Serves a server's results read a window at a time in the order of a column (its
    // keys end with the client's number). A database file loads whole results and sorts
    // them in memory, so it has none.
    ServerOrder,
};

struct Index {
    QString name;
    QString table;
    QStringList keys; // column names, or lower(Column) for a key that ignores case
    IndexKind kind = IndexKind::Plain;
};

const std::vector<Table>& tables();
const std::vector<Index>& indexes();

// The clients' texts that searches look for anywhere in, indexed by their trigrams
// where the engine keeps such an index apart from the table (see
// Dialect::keepsTextIndexApart); the statements below keep it in step with the table.
struct TextIndex {
    QString name;
    QString table;
    QString key; // the table's integer key, which the index's rows carry
    QStringList columns;
};
const TextIndex& clientTextIndex();
// Empty where the engine indexes the columns themselves (see createIndexStatement).
QStringList createTextIndexStatements(const Dialect& dialect);
// The triggers that keep that index in step, for a bulk load that lays them aside
// and has the index rebuilt from the table afterwards.
QStringList textIndexTriggerNames();

// The keys of the likely-duplicate check as the database computes them, applied to
// a column or to a "?": its indexes are made of these expressions and its query
// repeats them word for word, so that the indexes serve it.
QString emailKey(const QString& operand);         // lower case, outer blanks trimmed
QString phoneKey(const QString& operand);         // without the usual separators
QString blanklessNameKey(const QString& operand); // lower case, without spaces

const Table& table(const QString& name);
const Column& column(const QString& tableName, const QString& columnName);
// The maximum length of a text column; 0 when it has none.
int maxLength(const QString& tableName, const QString& columnName);

// The statements that make an empty database hold the current tables and indexes,
// and record the current version.
QStringList createStatements(const Dialect& dialect);
// The statements of one table or one index, for upgrade steps that add them.
QString createTableStatement(const Table& table, const Dialect& dialect);
// Adds one column to an existing table, existing rows taking its default.
QString addColumnStatement(const QString& tableName, const QString& columnName, const Dialect& dialect);
// Empty when the engine has no index of that kind (a "contains" index on SQLite).
QString createIndexStatement(const Index& index, const Dialect& dialect);
const Index& index(const QString& name);

// On a server, where each person logs in as their own server login (see
// data::logsInAsPerson): who is an administrator as the server sees it, and the rule
// that only administrators add, change or remove accounts, whatever program or tool
// a desk uses. Empty for a database file, where the program itself is the guard.
QStringList accountGuardStatements(const Dialect& dialect);

// Characters as the server counts them (a letter outside the basic plane is one), as
// the columns' maximum lengths are meant.
qsizetype characterCount(const QString& text);

// Throws TooLongError for the first text value longer than its column allows, before
// anything is written. Columns and values pair up by position; columns without a
// limit and values that are not text pass.
void checkLengths(const QString& tableName, const QStringList& columns, const QVariantList& values);

} // namespace data::schema
