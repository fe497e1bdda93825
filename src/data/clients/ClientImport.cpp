/*
 * Supplies the reads and writes a client import needs. It streams the key fields of every visible
 * client, finds existing clients matching a new one by email, phone, or company with name, reads
 * cities, adds statuses and cities, and inserts batches of new clients. addClients prepares a
 * multi-row insert once and binds sixteen values per client. It then learns the new ClientIDs, on
 * PostgreSQL from each insert's returning clause, and elsewhere by reading the numbers above the
 * largest ClientID seen at the transaction's start. Both writing functions commit their
 * Transaction only after every step succeeded.
 */
#include "data/clients/ClientImport.h"

#include "data/accounts/CurrentAccount.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/NativeSqlite.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/lists/CityTable.h"
#include "data/lists/StatusTable.h"
#include "data/schema/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace data {
namespace {

QString failureText(const QSqlQuery& q)
{
    // Prefers the database's own message, falling back to Qt's general error text when the driver
    // gave none.
    const QString text = q.lastError().databaseText().trimmed();
    return text.isEmpty() ? q.lastError().text().trimmed() : text;
}

// The clients numbered after `largest`, in the order they were numbered.
std::vector<qint64> clientNumbersAfter(qint64 largest)
{
    std::vector<qint64> numbers;
    // Returns every ClientID above `largest` in ascending order; for example, three rows inserted
    // after a largest of 120 come back as 121, 122, 123.
    forEachRow(QStringLiteral("select ClientID from ClientDetails where ClientID > ? order by ClientID"), {largest},
               [&](const RowReader& r) { numbers.push_back(r.value(0).toLongLong()); });
    return numbers;
}

} // namespace

void forEachClientKey(const ConnectionScope&, const std::function<void(const ClientKeyRow&)>& visit)
{
    QString sql = QStringLiteral("select ClientID, ClientName, Company, Email, Phone from ClientDetails");
    QVariantList values;
    limitToVisibleClients(sql, values, false);
    // One row object is refilled for every visit, so visit must copy anything it keeps.
    ClientKeyRow row;
    // Read straight from SQLite where it can be: a million clients read several times faster.
    const auto text = [](const QByteArrayView& cell) {
        return QString::fromUtf8(cell);
    };
    // When the native SQLite path reports that it did not run the query, the same statement and
    // values are read through forEachRow instead.
    if (forEachNativeSqliteRow(sql, values, [&](const Utf8Row& r) {
            row.clientId = r.cells[0].toLongLong();
            row.clientName = text(r.cells[1]);
            row.company = text(r.cells[2]);
            row.email = text(r.cells[3]);
            row.phone = text(r.cells[4]);
            visit(row);
        }))
        return;
    forEachRow(sql, values, [&](const RowReader& r) {
        row.clientId = r.value(0).toLongLong();
        row.clientName = r.value(1).toString();
        row.company = r.value(2).toString();
        row.email = r.value(3).toString();
        row.phone = r.value(4).toString();
        visit(row);
    });
}

std::vector<ClientKeyRow> findDuplicateCandidates(const ConnectionScope&, const QString& email,
                                                  const QString& phoneDigits, const QString& company,
                                                  const QString& clientName)
{
    // Each test repeats its index's expression, so that each is a lookup.
    using namespace schema;
    // The placeholder is wrapped in the same key function as the column, so both sides of each
    // comparison are normalised alike and match the index expression.
    const QString mark = QStringLiteral("?");
    QStringList tests;
    QVariantList params;
    if (!email.trimmed().isEmpty()) {
        tests << emailKey(QStringLiteral("Email")) + QStringLiteral(" = ") + emailKey(mark);
        params << sqlText(email);
    }
    if (!phoneDigits.isEmpty()) {
        // Only the column goes through phoneKey; the digits are bound exactly as the caller gave
        // them.
        tests << phoneKey(QStringLiteral("Phone")) + QStringLiteral(" = ?");
        params << sqlText(phoneDigits);
    }
    // Company and name count only together: a matching company under a different name is no
    // candidate.
    if (!company.trimmed().isEmpty() && !clientName.trimmed().isEmpty()) {
        tests << QStringLiteral("(%1 = %2 and %3 = %4)")
                     .arg(blanklessNameKey(QStringLiteral("Company")), blanklessNameKey(mark),
                          blanklessNameKey(QStringLiteral("ClientName")), blanklessNameKey(mark));
        params << sqlText(company) << sqlText(clientName);
    }
    std::vector<ClientKeyRow> rows;
    // With no usable email, phone, or company-and-name pair, no query runs and the result is
    // empty.
    if (tests.isEmpty())
        return rows;
    // The tests are parenthesised as one group, so the visibility condition added next applies to
    // all of them, not just the last.
    QString sql = QStringLiteral("select ClientID, ClientName, Company, Email, Phone from ClientDetails where (") +
                  tests.join(QStringLiteral(" or ")) + u')';
    limitToVisibleClients(sql, params);
    forEachRow(sql + QStringLiteral(" order by ClientID"), params, [&](const RowReader& r) {
        rows.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                        r.value(4).toString()});
    });
    return rows;
}

std::vector<CityRow> readAllCities(const ConnectionScope&)
{
    std::vector<CityRow> cities;
    // Cities without a name are left out.
    forEachRow(
        QStringLiteral("select CityID, CityName, CountryID from City where CityName is not null order by CityID"), {},
        [&](const RowReader& r) {
            cities.push_back({static_cast<qint16>(r.value(0).toInt()), r.value(1).toString(),
                              static_cast<qint16>(r.value(2).toInt())});
        });
    return cities;
}

void addStatusesAndCities(const ConnectionScope& open, const QStringList& statuses,
                          const std::vector<std::pair<QString, qint16>>& cities)
{
    // Every status and city goes in under one transaction that commits only after the last add
    // returned.
    Transaction transaction;
    for (const QString& status : statuses)
        addStatus(open, status);
    for (const auto& [name, countryId] : cities)
        addCity(open, countryId, name);
    transaction.commit();
}

namespace {

// Must equal the placeholders in one row of insertClientsStatement and the entries of the values
// array in addClients.
constexpr int kClientColumns = 16;
// Rows per insert statement on SQLite: each statement (not each row) makes the trigram
// index write out what it gathered, so a row per statement would cost four times the
// processor time of the import. 200 rows of 16 values stay well within the 32,766
// values a statement may bind.
constexpr std::size_t kRowsPerStatement = 200;

// Builds one insert with `rows` groups of sixteen placeholders; three rows give 48 placeholders,
// bound at positions 0 to 47. With saysItsNumber, returning ClientID makes each execution give
// back the number the server drew.
QString insertClientsStatement(std::size_t rows, bool saysItsNumber)
{
    QString statement = QStringLiteral("insert into ClientDetails (ClientName, StatusID, Comments, FollowUpOn, "
                                       "FollowUpTime, Designation, Email, Phone, City, Company, CompanyType, "
                                       "CompanySize, CompanyDescription, OwnerID, ChangedBy, ChangedAt) values ");
    const QString row = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t r = 0; r < rows; ++r)
        statement += (r == 0 ? QString() : QStringLiteral(", ")) + row;
    return saysItsNumber ? statement + QStringLiteral(" returning ClientID") : statement;
}

} // namespace

std::vector<qint64> addClients(const ConnectionScope& open, const std::vector<NewClient>& clients, std::size_t first,
                               std::size_t count)
{
    // The importing account owns what it imports.
    const std::optional<qint64> owner = readCurrentAccount(open).userId;
    // Without an account id the owner is bound as a typed null, so the column stays empty rather
    // than zero.
    const QVariant ownerValue = owner ? QVariant(*owner) : QVariant(QMetaType(QMetaType::LongLong));
    // A count reaching past the vector is cut at its end: first 400 and count 200 over 500 clients
    // covers indexes 400 to 499.
    const std::size_t end = std::min(clients.size(), first + count);
    Transaction transaction;
    // A server numbers the rows of every desk from one sequence, so each insert says
    // which number it drew. A file is written by one desk at a time, from the
    // transaction's start: the batch's numbers are the ones after the largest before it.
    const bool eachSaysItsNumber = currentDialect().engine() == Engine::PostgreSQL;
    // Read inside the transaction, so no other writer's rows can fall between this maximum and the
    // batch's numbers.
    const qint64 largestBefore =
        eachSaysItsNumber ? 0 : data::count(QStringLiteral("select coalesce(max(ClientID), 0) from ClientDetails"));
    // On PostgreSQL each statement inserts one row, so each exec returns exactly one ClientID.
    const std::size_t rowsPerStatement = eachSaysItsNumber ? 1 : kRowsPerStatement;
    // Statements prepared once for the whole batch: preparing per row would cost more
    // than storing it.
    QSqlQuery full(sharedDatabase());
    // Used only for a final short batch, whose placeholder count differs from the full
    // statement's.
    QSqlQuery rest(sharedDatabase());
    if (!full.prepare(insertClientsStatement(rowsPerStatement, eachSaysItsNumber)))
        throw DbError(failureText(full));
    // Every client of the import counts as added by its user at the same moment.
    const QVariant author = sqlText(CurrentUser().userName);
    const QVariant stamp = stampNow();
    std::vector<qint64> numbers;
    numbers.reserve(end > first ? end - first : 0);
    // Example: first 0, end 450 and 200 rows per statement give batches at 0 and 200 through the
    // full statement, then 50 rows at 400 through rest, prepared with 50 groups.
    for (std::size_t from = first; from < end; from += rowsPerStatement) {
        const std::size_t rows = std::min(rowsPerStatement, end - from);
        QSqlQuery& q = rows == rowsPerStatement ? full : rest;
        if (rows != rowsPerStatement && !q.prepare(insertClientsStatement(rows, eachSaysItsNumber)))
            throw DbError(failureText(q));
        for (std::size_t r = 0; r < rows; ++r) {
            const NewClient& c = clients[from + r];
            const QVariant values[kClientColumns] = {sqlText(c.clientName),
                                                     c.statusId,
                                                     sqlText(c.comments),
                                                     sqlDate(c.followUpOn),
                                                     sqlTime(c.followUpTime),
                                                     sqlText(c.designation),
                                                     sqlText(c.email),
                                                     sqlText(c.phone),
                                                     c.cityId,
                                                     sqlText(c.company),
                                                     sqlText(c.companyType),
                                                     sqlText(c.companySize),
                                                     sqlText(c.companyDescription),
                                                     ownerValue,
                                                     author,
                                                     stamp};
            for (int v = 0; v < kClientColumns; ++v)
                q.bindValue(static_cast<int>(r) * kClientColumns + v, values[v]);
        }
        if (!q.exec())
            throw DbError(failureText(q));
        // If a PostgreSQL insert returned no row, no number is pushed and the count check below
        // refuses the batch.
        if (eachSaysItsNumber && q.next())
            numbers.push_back(q.value(0).toLongLong());
    }
    // Releases both statements' pending results, so neither is still active on the connection when
    // the transaction commits.
    full.finish();
    rest.finish();
    if (!eachSaysItsNumber)
        numbers = clientNumbersAfter(largestBefore);
    // Any difference between numbers gathered and rows inserted throws before commit, so the batch
    // is never committed.
    if (numbers.size() != end - first)
        throw DbError(QStringLiteral("The database did not tell the numbers of the clients it stored, so none of "
                                     "this batch was kept."));
    transaction.commit();
    return numbers;
}

} // namespace data
