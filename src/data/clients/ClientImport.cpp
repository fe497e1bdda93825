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
    const QString text = q.lastError().databaseText().trimmed();
    return text.isEmpty() ? q.lastError().text().trimmed() : text;
}

} // namespace

void forEachClientKey(const ConnectionScope&, const std::function<void(const ClientKeyRow&)>& visit)
{
    QString sql = QStringLiteral("select ClientID, ClientName, Company, Email, Phone from ClientDetails");
    QVariantList values;
    limitToVisibleClients(sql, values, false);
    ClientKeyRow row;
    // Read straight from SQLite where it can be: a million clients read several times faster.
    const auto text = [](const QByteArrayView& cell) {
        return QString::fromUtf8(cell);
    };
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
    const QString mark = QStringLiteral("?");
    QStringList tests;
    QVariantList params;
    if (!email.trimmed().isEmpty()) {
        tests << emailKey(QStringLiteral("Email")) + QStringLiteral(" = ") + emailKey(mark);
        params << sqlText(email);
    }
    if (!phoneDigits.isEmpty()) {
        tests << phoneKey(QStringLiteral("Phone")) + QStringLiteral(" = ?");
        params << sqlText(phoneDigits);
    }
    if (!company.trimmed().isEmpty() && !clientName.trimmed().isEmpty()) {
        tests << QStringLiteral("(%1 = %2 and %3 = %4)")
                     .arg(blanklessNameKey(QStringLiteral("Company")), blanklessNameKey(mark),
                          blanklessNameKey(QStringLiteral("ClientName")), blanklessNameKey(mark));
        params << sqlText(company) << sqlText(clientName);
    }
    std::vector<ClientKeyRow> rows;
    if (tests.isEmpty())
        return rows;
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
    Transaction transaction;
    for (const QString& status : statuses)
        addStatus(open, status);
    for (const auto& [name, countryId] : cities)
        addCity(open, countryId, name);
    transaction.commit();
}

void addClients(const ConnectionScope& open, const std::vector<NewClient>& clients, std::size_t first,
                std::size_t count)
{
    // The importing account owns what it imports.
    const std::optional<qint64> owner = readCurrentAccount(open).userId;
    const QVariant ownerValue = owner ? QVariant(*owner) : QVariant(QMetaType(QMetaType::LongLong));
    Transaction transaction;
    // One statement prepared once for the whole batch: preparing per row would cost
    // more than storing it.
    QSqlQuery q(sharedDatabase());
    if (!q.prepare(QStringLiteral("insert into ClientDetails (ClientName, StatusID, Comments, FollowUpOn, "
                                  "FollowUpTime, Designation, Email, Phone, City, Company, CompanyType, "
                                  "CompanySize, CompanyDescription, OwnerID, ChangedBy, ChangedAt) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        throw DbError(failureText(q));
    // Every client of the import counts as added by its user at the same moment.
    const QVariant author = sqlText(CurrentUser().userName);
    const QVariant stamp = stampNow();
    const std::size_t end = std::min(clients.size(), first + count);
    for (std::size_t i = first; i < end; ++i) {
        const NewClient& c = clients[i];
        const QVariant values[] = {sqlText(c.clientName),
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
        for (int v = 0; v < static_cast<int>(std::size(values)); ++v)
            q.bindValue(v, values[v]);
        if (!q.exec())
            throw DbError(failureText(q));
    }
    transaction.commit();
}

} // namespace data
