#include "data/schema/Schema.h"

#include "data/engine/WriteErrors.h"
#include "data/schema/HistoryTriggers.h"
#include "data/schema/RowSecurity.h"
#include "data/schema/SyncStamps.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace data::schema {
namespace {

// Names, types and users' names are kept in the 255 characters a short text column
// of the first databases held.
constexpr int kNameLength = 255;
// When a client row was last changed: UTC as ISO 8601 text with its zone (e.g.
// 2024-05-01T09:30:00Z), which both engines store and compare alike.
constexpr int kStampLength = 32;
constexpr int kSettingNameLength = 60;

Column autoId(const QString& name)
{
    return {name, Kind::AutoId, 0, true, {}};
}

Column integer(const QString& name, bool notNull = false)
{
    return {name, Kind::Integer, 0, notNull, {}};
}

// Counts the changes of a row from 0, so that a save can tell whether someone else
// changed it since it was shown.
Column changeCount(const QString& name)
{
    return {name, Kind::Integer, 0, true, {}, QStringLiteral("0")};
}

// On a server, the number of the transaction that last wrote the row, set by the
// server itself (see syncStampStatements); a desk's local copy asks for the rows
// written since its last pull by it. Stays 0 in a database file.
Column syncStamp(const QString& name)
{
    return {name, Kind::BigInteger, 0, true, {}, QStringLiteral("0")};
}

// The account (logindata.UserId) a row belongs to; null for nobody.
Column ownerAccount(const QString& name)
{
    return integer(name);
}

Column dated(const QString& name)
{
    return {name, Kind::Date, 0, false, {}};
}

Column timeOfDay(const QString& name)
{
    return {name, Kind::Time, 0, false, {}};
}

Column text(const QString& name, int maxLength = 0, const QString& caption = {})
{
    return {name, Kind::Text, maxLength, false, caption};
}

std::vector<Table> makeProgramTables();

// Clients deleted from the screens are kept aside in a table of the same columns,
// the key a plain number (the one the client had), with who deleted it and when.
Table deletedClientsTable(const Table& clients)
{
    Table deleted{QStringLiteral("DeletedClients"), clients.columns};
    deleted.columns.front() = integer(clients.columns.front().name, true);
    deleted.columns.push_back(text(QStringLiteral("DeletedBy"), kNameLength, QStringLiteral("user name")));
    deleted.columns.push_back(text(QStringLiteral("DeletedAt"), kStampLength, QStringLiteral("time of deletion")));
    return deleted;
}

// One row per changed field of a client, written by the database's own triggers (see
// HistoryTriggers.h); values as text, null for a field that had none.
Table clientHistoryTable()
{
    return {QStringLiteral("ClientHistory"),
            {autoId(QStringLiteral("HistoryID")),
             integer(QStringLiteral("ClientID"), true),
             {QStringLiteral("ColumnName"), Kind::Text, 60, true, QStringLiteral("field name")},
             text(QStringLiteral("OldValue")),
             text(QStringLiteral("NewValue")),
             text(QStringLiteral("ChangedBy"), kNameLength, QStringLiteral("user name")),
             text(QStringLiteral("ChangedAt"), kStampLength, QStringLiteral("time of change"))}};
}

std::vector<Table> makeTables()
{
    std::vector<Table> all = makeProgramTables();
    const auto clients =
        std::find_if(all.begin(), all.end(), [](const Table& t) { return t.name == QLatin1String("ClientDetails"); });
    all.push_back(deletedClientsTable(*clients));
    all.push_back(clientHistoryTable());
    return all;
}

std::vector<Table> makeProgramTables()
{
    return {
        {QStringLiteral("Country"),
         {autoId(QStringLiteral("CountryID")),
          {QStringLiteral("CountryName"), Kind::Text, kNameLength, true, QStringLiteral("country name")}}},
        {QStringLiteral("City"),
         {autoId(QStringLiteral("CityID")), text(QStringLiteral("CityName"), kNameLength, QStringLiteral("city name")),
          integer(QStringLiteral("CountryID"), true)}},
        {QStringLiteral("Status"),
         {autoId(QStringLiteral("StatusID")),
          text(QStringLiteral("Status"), kNameLength, QStringLiteral("status name"))}},
        {QStringLiteral("logindata"),
         {autoId(QStringLiteral("UserId")), text(QStringLiteral("Username"), kNameLength, QStringLiteral("user name")),
          text(QStringLiteral("Password"), kNameLength, QStringLiteral("stored password")),
          text(QStringLiteral("Usertype"), kNameLength, QStringLiteral("account type"))}},
        {QStringLiteral("ClientDetails"),
         {autoId(QStringLiteral("ClientID")),
          integer(QStringLiteral("Slno")),
          text(QStringLiteral("ClientName")),
          text(QStringLiteral("Company")),
          text(QStringLiteral("Designation")),
          text(QStringLiteral("Email")),
          text(QStringLiteral("Phone")),
          text(QStringLiteral("CompanyType")),
          text(QStringLiteral("CompanySize")),
          text(QStringLiteral("CompanyDescription")),
          text(QStringLiteral("Comments")),
          integer(QStringLiteral("StatusID")),
          integer(QStringLiteral("City")),
          dated(QStringLiteral("FollowUpOn")),
          timeOfDay(QStringLiteral("FollowUpTime")),
          dated(QStringLiteral("LastModifiedOn")),
          dated(QStringLiteral("DemoScheduledon")),
          dated(QStringLiteral("DemoGivenOn")),
          dated(QStringLiteral("ProposalSentOn")),
          changeCount(QStringLiteral("RowVersion")),
          text(QStringLiteral("ChangedBy"), kNameLength, QStringLiteral("user name")),
          text(QStringLiteral("ChangedAt"), kStampLength, QStringLiteral("time of change")),
          ownerAccount(QStringLiteral("OwnerID")),
          syncStamp(QStringLiteral("SyncStamp"))}},
        {QStringLiteral("TeamSettings"),
         {{QStringLiteral("Name"), Kind::Text, kSettingNameLength, true, QStringLiteral("setting name")},
          text(QStringLiteral("Value"), kNameLength, QStringLiteral("setting value"))}},
        {QStringLiteral("SchemaVersion"), {integer(QStringLiteral("Version"), true)}},
        // The changes that desks working offline brought to the server, by the number
        // each desk gave the change, so that a synchronisation cut off and run again
        // applies none of them twice. Each desk reads and adds only its own rows.
        {QStringLiteral("SyncApplied"),
         {{QStringLiteral("ChangeID"), Kind::Text, 36, true, QStringLiteral("change number")},
          integer(QStringLiteral("ClientID"), true),
          text(QStringLiteral("AppliedBy"), kNameLength, QStringLiteral("user name")),
          text(QStringLiteral("AppliedAt"), kStampLength, QStringLiteral("time of synchronisation"))}},
        // Search criteria kept under a name, for one user (OwnerName) or for everyone
        // (no owner); Criteria is a small versioned JSON text (core/SavedCriteria.h).
        {QStringLiteral("SavedSearch"),
         {autoId(QStringLiteral("SavedSearchID")),
          {QStringLiteral("Name"), Kind::Text, kNameLength, true, QStringLiteral("name of the saved search")},
          text(QStringLiteral("OwnerName"), kNameLength, QStringLiteral("user name")),
          {QStringLiteral("Criteria"), Kind::Text, 0, true, QStringLiteral("saved criteria")}}},
    };
}

// What people write between a phone number's digits.
constexpr char16_t kPhoneSeparators[] = u" -()+./";

std::vector<Index> makeIndexes()
{
    const QString client = QStringLiteral("ClientDetails");
    return {
        {QStringLiteral("ix_city_country"), QStringLiteral("City"), {QStringLiteral("CountryID")}, IndexKind::Plain},
        {QStringLiteral("ux_city_name"),
         QStringLiteral("City"),
         {QStringLiteral("CountryID"), QStringLiteral("lower(CityName)")},
         IndexKind::Unique},
        {QStringLiteral("ux_status_name"), QStringLiteral("Status"), {QStringLiteral("Status")}, IndexKind::Unique},
        {QStringLiteral("ux_login_username"),
         QStringLiteral("logindata"),
         {QStringLiteral("Username")},
         IndexKind::Unique},
        {QStringLiteral("ux_teamsettings_name"),
         QStringLiteral("TeamSettings"),
         {QStringLiteral("Name")},
         IndexKind::Unique},
        {QStringLiteral("ix_client_owner"), client, {QStringLiteral("OwnerID")}, IndexKind::Plain},
        {QStringLiteral("ix_client_followupon"), client, {QStringLiteral("FollowUpOn")}, IndexKind::Plain},
        {QStringLiteral("ix_client_lastmodifiedon"), client, {QStringLiteral("LastModifiedOn")}, IndexKind::Plain},
        {QStringLiteral("ix_client_status"), client, {QStringLiteral("StatusID")}, IndexKind::Plain},
        {QStringLiteral("ix_client_city"), client, {QStringLiteral("City")}, IndexKind::Plain},
        {QStringLiteral("ix_client_company"), client, {QStringLiteral("Company")}, IndexKind::Prefix},
        {QStringLiteral("ix_client_designation"), client, {QStringLiteral("Designation")}, IndexKind::Prefix},
        {QStringLiteral("ix_client_phone"), client, {QStringLiteral("Phone")}, IndexKind::Prefix},
        {QStringLiteral("ix_client_clientname"), client, {QStringLiteral("ClientName")}, IndexKind::Contains},
        {QStringLiteral("ix_client_email"), client, {QStringLiteral("Email")}, IndexKind::Contains},
        {QStringLiteral("ix_client_comments"), client, {QStringLiteral("Comments")}, IndexKind::Contains},
        {QStringLiteral("ix_client_email_key"), client, {emailKey(QStringLiteral("Email"))}, IndexKind::Plain},
        {QStringLiteral("ix_client_phone_key"), client, {phoneKey(QStringLiteral("Phone"))}, IndexKind::Plain},
        {QStringLiteral("ix_client_name_key"),
         client,
         {blanklessNameKey(QStringLiteral("Company")), blanklessNameKey(QStringLiteral("ClientName"))},
         IndexKind::Plain},
        // A header sort of a large result on a server reads windows in these orders.
        {QStringLiteral("ix_client_company_order"),
         client,
         {QStringLiteral("Company"), QStringLiteral("ClientID")},
         IndexKind::ServerOrder},
        {QStringLiteral("ix_client_name_order"),
         client,
         {QStringLiteral("ClientName"), QStringLiteral("ClientID")},
         IndexKind::ServerOrder},
        // The history screen reads one client's changes, newest first.
        {QStringLiteral("ix_history_client"),
         QStringLiteral("ClientHistory"),
         {QStringLiteral("ClientID"), QStringLiteral("ChangedAt")},
         IndexKind::Plain},
        {QStringLiteral("ux_deleted_client"),
         QStringLiteral("DeletedClients"),
         {QStringLiteral("ClientID")},
         IndexKind::UniqueKey},
        {QStringLiteral("ix_deleted_at"),
         QStringLiteral("DeletedClients"),
         {QStringLiteral("DeletedAt")},
         IndexKind::Plain},
        // A local copy's pull reads the rows written since its last one, in pages.
        {QStringLiteral("ix_client_syncstamp"),
         client,
         {QStringLiteral("SyncStamp"), QStringLiteral("ClientID")},
         IndexKind::Plain},
        {QStringLiteral("ix_deleted_syncstamp"),
         QStringLiteral("DeletedClients"),
         {QStringLiteral("SyncStamp")},
         IndexKind::Plain},
        {QStringLiteral("ux_sync_applied"),
         QStringLiteral("SyncApplied"),
         {QStringLiteral("ChangeID")},
         IndexKind::UniqueKey},
        {QStringLiteral("ix_savedsearch_owner"),
         QStringLiteral("SavedSearch"),
         {QStringLiteral("OwnerName")},
         IndexKind::Plain},
    };
}

QString columnDefinition(const Column& column, const Dialect& dialect)
{
    QString type;
    switch (column.kind) {
    case Kind::AutoId:
        return column.name + u' ' + dialect.autoIdColumn();
    case Kind::Integer:
        type = QStringLiteral("INTEGER");
        break;
    case Kind::BigInteger:
        type = QStringLiteral("BIGINT");
        break;
    case Kind::Text:
        type = column.maxLength > 0 ? QStringLiteral("VARCHAR(%1)").arg(column.maxLength) : QStringLiteral("TEXT");
        break;
    case Kind::Date:
        type = QStringLiteral("DATE");
        break;
    case Kind::Time:
        type = QStringLiteral("TIME");
        break;
    }
    QString definition = column.name + u' ' + type;
    if (column.notNull)
        definition += QStringLiteral(" NOT NULL");
    if (!column.defaultValue.isEmpty())
        definition += QStringLiteral(" DEFAULT ") + column.defaultValue;
    return definition;
}

QString textIndexRow(const TextIndex& index, const QString& prefix)
{
    QStringList values{prefix + index.key};
    for (const QString& column : index.columns)
        values << prefix + column;
    return values.join(QStringLiteral(", "));
}

} // namespace

QString emailKey(const QString& operand)
{
    return QStringLiteral("lower(trim(%1))").arg(operand);
}

QString phoneKey(const QString& operand)
{
    QString key = operand;
    for (const char16_t separator : std::u16string_view(kPhoneSeparators))
        key = QStringLiteral("replace(%1, '%2', '')").arg(key, QChar(separator));
    return key;
}

QString blanklessNameKey(const QString& operand)
{
    return QStringLiteral("replace(lower(%1), ' ', '')").arg(operand);
}

const TextIndex& clientTextIndex()
{
    static const TextIndex index{QStringLiteral("ClientText"),
                                 QStringLiteral("ClientDetails"),
                                 QStringLiteral("ClientID"),
                                 {QStringLiteral("ClientName"), QStringLiteral("Company"),
                                  QStringLiteral("Designation"), QStringLiteral("Email"), QStringLiteral("Comments")}};
    return index;
}

QStringList createTextIndexStatements(const Dialect& dialect)
{
    if (!dialect.keepsTextIndexApart())
        return {};
    const TextIndex& index = clientTextIndex();
    const QString columns = index.columns.join(QStringLiteral(", "));
    const QString insertNew = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (%3);")
                                  .arg(index.name, columns, textIndexRow(index, QStringLiteral("new.")));
    // An index that reads its texts from the table forgets a row only when told the
    // texts it had.
    const QString forgetOld = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) VALUES ('delete', %3);")
                                  .arg(index.name, columns, textIndexRow(index, QStringLiteral("old.")));
    // The index keeps only which rows hold a piece, not in which column nor where: a
    // third of the size of keeping the columns (under the texts' own size), and half
    // the work to keep up. Searches check the real match on the rows it names.
    return {
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(%2, content='%3', content_rowid='%4', "
                       "tokenize='trigram', detail='none', columnsize=0)")
            .arg(index.name, columns, index.table, index.key),
        // Merging the index's parts less eagerly halves the cost of adding clients in
        // batches (an import), for a few more parts to read per search.
        QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('automerge', 16)").arg(index.name),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_added AFTER INSERT ON %2 BEGIN %3 END")
            .arg(index.name, index.table, insertNew),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_removed AFTER DELETE ON %2 BEGIN %3 END")
            .arg(index.name, index.table, forgetOld),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_changed AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
            .arg(index.name, columns, index.table, forgetOld, insertNew),
    };
}

QStringList textIndexTriggerNames()
{
    const QString name = clientTextIndex().name;
    return {name + QStringLiteral("_added"), name + QStringLiteral("_removed"), name + QStringLiteral("_changed")};
}

const std::vector<Table>& tables()
{
    static const std::vector<Table> all = makeTables();
    return all;
}

const std::vector<Index>& indexes()
{
    static const std::vector<Index> all = makeIndexes();
    return all;
}

const Table& table(const QString& name)
{
    for (const Table& t : tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    throw std::logic_error(("no table " + name).toStdString());
}

const Column& column(const QString& tableName, const QString& columnName)
{
    for (const Column& c : table(tableName).columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return c;
    }
    throw std::logic_error(("no column " + tableName + "." + columnName).toStdString());
}

int maxLength(const QString& tableName, const QString& columnName)
{
    return column(tableName, columnName).maxLength;
}

const Index& index(const QString& name)
{
    for (const Index& i : indexes()) {
        if (i.name == name)
            return i;
    }
    throw std::logic_error(("no index " + name).toStdString());
}

QString createTableStatement(const Table& table, const Dialect& dialect)
{
    QStringList columns;
    for (const Column& column : table.columns)
        columns << columnDefinition(column, dialect);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QStringLiteral(", ")));
}

QString addColumnStatement(const QString& tableName, const QString& columnName, const Dialect& dialect)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
        .arg(table(tableName).name, columnDefinition(column(tableName, columnName), dialect));
}

QString createIndexStatement(const Index& index, const Dialect& dialect)
{
    const QString keys = index.keys.join(QStringLiteral(", "));
    switch (index.kind) {
    case IndexKind::Plain:
        break;
    case IndexKind::Unique:
    case IndexKind::UniqueKey:
        return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)").arg(index.name, index.table, keys);
    case IndexKind::Prefix:
        return dialect.patternIndexStatement(index.name, index.table, keys, false);
    case IndexKind::Contains:
        return dialect.patternIndexStatement(index.name, index.table, keys, true);
    case IndexKind::ServerOrder:
        if (dialect.engine() != Engine::PostgreSQL)
            return {};
        break;
    }
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(index.name, index.table, keys);
}

QStringList createStatements(const Dialect& dialect)
{
    QStringList statements = dialect.schemaPrerequisites();
    for (const Table& table : tables())
        statements << createTableStatement(table, dialect);
    for (const Index& index : indexes()) {
        const QString statement = createIndexStatement(index, dialect);
        if (!statement.isEmpty())
            statements << statement;
    }
    statements << createTextIndexStatements(dialect);
    // The owner rules make quorvendale_is_admin(), which the accounts' policies use.
    statements << rowSecurityStatements(dialect);
    statements << visibleMatchStatements(dialect);
    statements << accountGuardStatements(dialect);
    statements << historyTriggerStatements(dialect);
    statements << keptClientSecurityStatements(dialect);
    statements << syncStampStatements(dialect);
    statements << QStringLiteral("INSERT INTO SchemaVersion (Version) VALUES (%1)").arg(kCurrentVersion);
    return statements;
}

void checkLengths(const QString& tableName, const QStringList& columns, const QVariantList& values)
{
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
        const Column& c = column(tableName, columns.at(i));
        if (c.maxLength <= 0 || values.at(i).isNull() || values.at(i).typeId() != QMetaType::QString)
            continue;
        const qsizetype length = characterCount(values.at(i).toString());
        if (length > c.maxLength) {
            throw TooLongError(QStringLiteral("The %1 may be at most %2 characters long; this one has %3. "
                                              "Nothing was saved.")
                                   .arg(c.caption.isEmpty() ? c.name : c.caption)
                                   .arg(c.maxLength)
                                   .arg(length));
        }
    }
}

QStringList accountGuardStatements(const Dialect& dialect)
{
    if (dialect.engine() != Engine::PostgreSQL)
        return {};
    // quorvendale_is_admin() comes with the owner rules (RowSecurity.h), made before these.
    QStringList statements = {QStringLiteral("ALTER TABLE logindata ENABLE ROW LEVEL SECURITY")};
    const std::pair<const char*, const char*> policies[] = {
        {"logindata_read", "FOR SELECT USING (true)"},
        {"logindata_admin_add", "FOR INSERT WITH CHECK (quorvendale_is_admin())"},
        {"logindata_admin_change", "FOR UPDATE USING (quorvendale_is_admin()) WITH CHECK (quorvendale_is_admin())"},
        {"logindata_admin_remove", "FOR DELETE USING (quorvendale_is_admin())"},
    };
    for (const auto& [name, rule] : policies) {
        statements << QStringLiteral("DROP POLICY IF EXISTS %1 ON logindata").arg(QLatin1String(name))
                   << QStringLiteral("CREATE POLICY %1 ON logindata %2").arg(QLatin1String(name), QLatin1String(rule));
    }
    return statements;
}

qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (const QChar c : text) {
        if (!c.isLowSurrogate())
            ++count;
    }
    return count;
}

} // namespace data::schema
