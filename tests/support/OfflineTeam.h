#pragma once

#include "support/RolesToDrop.h"
#include "support/TestDatabase.h"

#include <QString>

// Two reps of a team on a server (desk A and desk B), each with a server login of
// their own and a local copy in the test's folder. Each has two data sources: the
// server as them ("QV-<name>") and their copy as a database file the program opens
// ("QV-copy-<name>"), so the program's own functions work on either, in this process
// or in qv_other_desk (QV_OTHER_DESK_SOURCE).
class OfflineTeam {
public:
    OfflineTeam(TestDatabase& db, RolesToDrop& roles);
    ~OfflineTeam();
    OfflineTeam(const OfflineTeam&) = delete;
    OfflineTeam& operator=(const OfflineTeam&) = delete;

    QString copyOf(const QString& person) const;
    static QString serverSource(const QString& person) { return QStringLiteral("QV-") + person; }
    static QString copySource(const QString& person) { return QStringLiteral("QV-copy-") + person; }
    // One more data source of the server as the person, through another port (a link
    // that can be cut, say); returns its name.
    QString serverSourceThrough(const QString& person, quint16 port) const;

    // Points the shared connection at the server as the person, at their copy, or back
    // at the fixture's superuser; the person is the author of what is written.
    void onServerAs(const QString& person);
    void onCopyOf(const QString& person);
    void onFixture();

    QString a, b;
    qint64 aId = 0, bId = 0;

private:
    QString serverSourceText(const QString& name, const QString& person, const QString& port) const;
    void use(const QString& source, const QString& person);
    TestDatabase& m_db;
};

// The program's own writes of a client, on whatever the shared connection points at.
namespace desk {
// ClientName, Company, Phone, Email or Designation, through the details panel's save
// (only the field that differs is written).
void setField(qint64 clientId, const QString& column, const QString& value);
// A recorded call: its block goes before the log as stored.
void logCall(qint64 clientId, const QString& block);
void remove(qint64 clientId);
qint64 add(const QString& name, const QString& firstBlock);
// A field as stored, the empty text for null; a missing client gives "(none)".
QString read(qint64 clientId, const QString& column);
qint64 count(const QString& sql, const QVariantList& params = {});
} // namespace desk
