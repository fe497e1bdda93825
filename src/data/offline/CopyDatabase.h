#pragma once

#include "data/engine/NativeSqlite.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <unordered_map>

struct sqlite3;

namespace data::offline {

// The person's local copy, opened on a connection of its own (the shared connection
// is the server's meanwhile). Opening it makes the file when it does not exist, with
// the program's current tables and the copy's own bookkeeping:
//   SyncState   what the copy knows of the server (pull horizon, last pull, the last
//               login verified there), one value per name;
//   SyncBase    a client's row as the server last gave it, kept by a trigger before
//               the first change made here;
//   SyncOutbox  every change made here, in order, each with a change number of its
//               own, written by triggers in the same transaction as the change.
// The triggers stand still while the copy takes in what the server says (see
// CopyTransaction).
class CopyDatabase {
public:
    explicit CopyDatabase(const QString& path);
    ~CopyDatabase();
    CopyDatabase(const CopyDatabase&) = delete;
    CopyDatabase& operator=(const CopyDatabase&) = delete;

    QSqlDatabase database() const;
    sqlite3* handle() const;

    void run(const QString& sql, const QVariantList& values = {});
    // Field 0 of the first row; null when there is none.
    QVariant value(const QString& sql, const QVariantList& values = {});
    void forEachRow(const QString& sql, const QVariantList& values, const std::function<void(const Utf8Row&)>& visit);

    QString state(const QString& name);
    void setState(const QString& name, const QString& value);

private:
    // A synchronisation or a pull runs the same few statements for every client:
    // each is prepared once per opening of the copy.
    QSqlQuery& prepared(const QString& sql);

    QString m_connectionName;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_prepared;
};

// One statement of the copy prepared once and run for many rows.
class CopyStatement {
public:
    CopyStatement(CopyDatabase& copy, const QString& sql);
    // Returns how many rows it changed.
    qint64 run(const QVariantList& values);

private:
    QSqlQuery m_query;
};

// All writes of one step of the copy in one transaction, which waits for another
// writer of the file rather than failing. While it takes in the server's rows
// (Applying), the copy's change triggers and the history triggers stand aside: what
// the server says is no change made here.
class CopyTransaction {
public:
    enum class Mode { Applying, Local };
    explicit CopyTransaction(CopyDatabase& copy, Mode mode = Mode::Applying);
    ~CopyTransaction();
    CopyTransaction(const CopyTransaction&) = delete;
    CopyTransaction& operator=(const CopyTransaction&) = delete;
    void commit();

private:
    CopyDatabase& m_copy;
    Mode m_mode;
    bool m_done = false;
};

// Names in SyncState.
inline const QString kPullHorizon = QStringLiteral("PullHorizon");
inline const QString kLastPullAt = QStringLiteral("LastPullAt");
inline const QString kLoginUser = QStringLiteral("LoginUser");
inline const QString kLoginHash = QStringLiteral("LoginHash");
inline const QString kLoginType = QStringLiteral("LoginType");

} // namespace data::offline
