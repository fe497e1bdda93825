/*
 * Sets up two test reps with program accounts, server login roles and ODBC data sources for the
 * server and for each rep's SQLite copy. It then switches the shared connection between these
 * sources. Data sources are appended to the test's system ini file, and the ODBC configuration is
 * reloaded after each append so the new names resolve. The desk functions call the program's own
 * data layer to write or read a client on whatever the connection points at.
 */
#include "support/OfflineTeam.h"

#include "data/accounts/AccountTable.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/clients/NewClient.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"

#include <QFile>
#include <QUuid>
#include <stdexcept>

namespace {

// An unset or empty variable gives the fallback.
QString environment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Append mode keeps the sources already in the ini file; the file closes when it leaves scope.
void appendToFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::Append))
        throw std::runtime_error("cannot write the data sources");
    file.write(text.toUtf8());
}

// Loads a client's stored details into an update, with shownVersion carrying the row's RowVersion;
// throws when the row is missing.
data::ClientDetailsUpdate readDetails(qint64 clientId)
{
    const data::RecordSet rs =
        data::query(QStringLiteral("select ClientName, StatusID, City, Email, Phone, Company, CompanyType, "
                                   "CompanySize, Designation, CompanyDescription, FollowUpOn, FollowUpTime, "
                                   "LastModifiedOn, RowVersion from ClientDetails where ClientID = ?"),
                    {clientId});
    if (rs.eof())
        throw std::runtime_error("no such client");
    data::ClientDetailsUpdate d;
    d.clientId = clientId;
    d.shownVersion = rs.field(QStringLiteral("RowVersion")).toLongLong();
    d.clientName = rs.text(QStringLiteral("ClientName"));
    d.statusId = static_cast<qint16>(rs.field(QStringLiteral("StatusID")).toInt());
    d.cityId = static_cast<qint16>(rs.field(QStringLiteral("City")).toInt());
    d.email = rs.text(QStringLiteral("Email"));
    d.phone = rs.text(QStringLiteral("Phone"));
    d.company = rs.text(QStringLiteral("Company"));
    d.companyType = rs.text(QStringLiteral("CompanyType"));
    d.companySize = rs.text(QStringLiteral("CompanySize"));
    d.designation = rs.text(QStringLiteral("Designation"));
    d.companyDescription = rs.text(QStringLiteral("CompanyDescription"));
    d.followUpOn = data::toDate(rs.field(QStringLiteral("FollowUpOn")));
    d.followUpTime = data::toTime(rs.field(QStringLiteral("FollowUpTime")));
    d.lastModifiedOn = data::toDate(rs.field(QStringLiteral("LastModifiedOn"))).value_or(QDate(2007, 3, 9));
    return d;
}

} // namespace

// Each section starts with a blank line so it stays apart from what the file already holds; the
// host comes from QV_TEST_PGHOST or 127.0.0.1.
QString OfflineTeam::serverSourceText(const QString& name, const QString& person, const QString& port) const
{
    return QStringLiteral("\n[%1]\nDriver=PostgreSQL Unicode\nServername=%2\nPort=%3\nDatabase=%4\n"
                          "Username=%5\nSSLmode=disable\n")
        .arg(name, environment("QV_TEST_PGHOST", QStringLiteral("127.0.0.1")), port, m_db.serverDatabase(), person);
}

QString OfflineTeam::serverSourceThrough(const QString& person, quint16 port) const
{
    // The port is part of the name, so several links for one person get separate sections: person
    // qv_deska_x through port 40000 gives "QV-qv_deska_x-via-40000".
    const QString name = QStringLiteral("QV-%1-via-%2").arg(person).arg(port);
    appendToFile(m_db.systemIniFile(), serverSourceText(name, person, QString::number(port)));
    TestDatabase::reloadOdbcConfiguration();
    return name;
}

OfflineTeam::OfflineTeam(TestDatabase& db, RolesToDrop& roles) : m_db(db)
{
    // A random 10-character tag keeps these role names apart from those of other runs.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    a = roles.dropLater(QStringLiteral("qv_deska_") + tag);
    b = roles.dropLater(QStringLiteral("qv_deskb_") + tag);
    {
        data::ConnectionScope connection;
        aId = data::addAccount(connection, a, QStringLiteral("pass-a"), QStringLiteral("Normal User"));
        bId = data::addAccount(connection, b, QStringLiteral("pass-b"), QStringLiteral("Normal User"));
    }
    QString sources;
    for (const QString& person : {a, b}) {
        // Each server role has the account's name and is in quorvendale_desk, so the person's
        // server source logs in as that account.
        TestDatabase::runOnServer(QStringLiteral("create role %1 login in role quorvendale_desk").arg(person));
        sources +=
            serverSourceText(serverSource(person), person, environment("QV_TEST_PGPORT", QStringLiteral("5432")));
        // NoCreat=1 stops the SQLite driver from creating a missing file, so the copy must exist
        // before it is opened.
        sources += QStringLiteral("\n[%1]\nDriver=SQLite3\nDatabase=%2\nTimeout=10000\nNoCreat=1\n")
                       .arg(copySource(person), copyOf(person));
    }
    // Both persons' four sections go in with one append and one reload.
    appendToFile(db.systemIniFile(), sources);
    TestDatabase::reloadOdbcConfiguration();
}

OfflineTeam::~OfflineTeam()
{
    // Leaves the shared settings on the fixture's admin source, then drops the open connection.
    onFixture();
    data::discardConnection();
}

QString OfflineTeam::copyOf(const QString& person) const
{
    // For person qv_deska_x this is "<folder>/copy-qv_deska_x.sqlite".
    return m_db.folder() + QStringLiteral("/copy-") + person + QStringLiteral(".sqlite");
}

void OfflineTeam::use(const QString& source, const QString& person)
{
    // Sets the author of later writes; an empty source keeps the settings' default data source,
    // which onFixture relies on.
    data::CurrentUser().userName = person;
    data::ConnectionSettings settings;
    if (!source.isEmpty())
        settings.dataSourceName = source;
    data::configureConnection(settings);
}

void OfflineTeam::onServerAs(const QString& person)
{
    use(serverSource(person), person);
}

void OfflineTeam::onCopyOf(const QString& person)
{
    use(copySource(person), person);
}

void OfflineTeam::onFixture()
{
    use({}, QStringLiteral("admin"));
}

namespace desk {

void setField(qint64 clientId, const QString& column, const QString& value)
{
    // The details are read in a scope of their own, then the changed copy is saved with the read
    // row as its base.
    data::ClientDetailsUpdate base;
    {
        data::ConnectionScope connection;
        base = readDetails(clientId);
    }
    data::ClientDetailsUpdate update = base;
    const std::pair<const char*, QString data::ClientDetailsUpdate::*> fields[] = {
        {"ClientName", &data::ClientDetailsUpdate::clientName},
        {"Company", &data::ClientDetailsUpdate::company},
        {"Phone", &data::ClientDetailsUpdate::phone},
        {"Email", &data::ClientDetailsUpdate::email},
        {"Designation", &data::ClientDetailsUpdate::designation},
    };
    // A column outside these five names leaves the update equal to base.
    for (const auto& [name, field] : fields) {
        if (column == QLatin1String(name))
            update.*field = value;
    }
    data::updateClientDetails(update, {}, base);
}

void logCall(qint64 clientId, const QString& block)
{
    const data::InteractionUpdate update{clientId, 2, QDate(2007, 3, 15), QTime(11, 0), QDate(2007, 3, 12)};
    // The new block goes before the stored log, with an empty line (two CRLFs) between them.
    data::addInteraction(update, [&](const QString& stored) { return block + QStringLiteral("\r\n\r\n") + stored; });
}

void remove(qint64 clientId)
{
    // The delete carries the RowVersion read just before it, in a separate connection scope.
    qint64 version = 0;
    {
        data::ConnectionScope connection;
        version = readDetails(clientId).shownVersion;
    }
    data::deleteClient(clientId, version);
}

qint64 add(const QString& name, const QString& firstBlock)
{
    data::NewClient client;
    client.clientName = name;
    client.company = QStringLiteral("Offline Ltd");
    client.cityId = 20;
    // The first block ends with an empty line, the same separator logCall puts after each block.
    client.comments = firstBlock + QStringLiteral("\r\n\r\n");
    return data::addClient(client);
}

QString read(qint64 clientId, const QString& column)
{
    data::ConnectionScope connection;
    const data::RecordSet rs =
        data::query(QStringLiteral("select %1 from ClientDetails where ClientID = ?").arg(column), {clientId});
    return rs.eof() ? QStringLiteral("(none)") : rs.text(column);
}

qint64 count(const QString& sql, const QVariantList& params)
{
    // Each count runs inside a connection scope of its own.
    data::ConnectionScope connection;
    return data::count(sql, params);
}

} // namespace desk
