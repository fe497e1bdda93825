/*
 * Builds the results statement for a filter and streams its rows to a visitor as UTF-8 views.
 * readClientResults first offers the statement to the native SQLite reader and then to the native
 * PostgreSQL reader. Only when both return false does it use the generic forEachRow path,
 * converting each value with utf8Text. readClientNotes fetches one client's two long texts by
 * identifier.
 */
#include "data/ClientResults.h"

#include "data/Connection.h"
#include "data/NativePostgres.h"
#include "data/NativeSqlite.h"
#include "data/Sql.h"

namespace data {
namespace {

// The inner joins drop clients that lack a matching status, city or country. Slno is column 0, so
// every later column sits one past its ResultField index.
const QString kSelect = QStringLiteral(
    "SELECT Clientdetails.Slno, ClientDetails.ClientID, ClientDetails.ClientName, ClientDetails.Company, "
    "Status.Status, ClientDetails.FollowUpOn, ClientDetails.DemoScheduledon, ClientDetails.DemoGivenOn, "
    "ClientDetails.LastModifiedOn, ClientDetails.Designation, ClientDetails.Email, ClientDetails.Phone, "
    "City.CityName, Country.CountryName, ClientDetails.ProposalSentOn, ClientDetails.CompanyType, "
    "ClientDetails.CompanySize, Clientdetails.FollowUpTime "
    "FROM (ClientDetails INNER JOIN Status ON ClientDetails.StatusID = Status.StatusID) "
    "INNER JOIN (City INNER JOIN Country ON City.CountryID = Country.CountryID) "
    "ON ClientDetails.City = City.CityID");

// A value of the generic driver path as the text the native path would give.
QByteArray utf8Text(const QVariant& value)
{
    // Dates, times and date-times get fixed ISO-like texts with a space before the time. For
    // example, 5 March 2007 at 15:07 becomes "2007-03-05 15:07:00".
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

} // namespace

BoundSql clientResultsStatement(const SearchFilter& filter)
{
    // An empty condition means no Where clause, which selects every joined client row.
    BoundSql condition = searchCondition(filter, currentDialect());
    if (!condition.text.isEmpty())
        condition.text.prepend(kSelect + QStringLiteral(" Where "));
    else
        condition.text = kSelect;
    return condition;
}

void readClientResults(const SearchFilter& filter, const std::function<void(const ClientResultTexts&)>& visit)
{
    // Column 0 of the statement is Slno, selected but never read.
    const BoundSql statement = clientResultsStatement(filter);
    // Adding 1 to the cells pointer skips Slno, so index 0 is ClientId.
    const auto visitTexts = [&](const Utf8Row& row) { visit(ClientResultTexts{row.cells + 1}); };
    if (forEachNativeSqliteRow(statement.text, statement.values, visitTexts) ||
        forEachNativePostgresRow(statement.text, statement.values, visitTexts))
        return;
    // These buffers are reused for every row. The views point into them and stay valid only until
    // the next row.
    QByteArray texts[ResultField::Count];
    QByteArrayView views[ResultField::Count];
    forEachRow(statement.text, statement.values, [&](const RowReader& row) {
        for (int field = 0; field < ResultField::Count; ++field) {
            // A null value becomes a null view, which stays distinct from an empty text.
            if (row.isNull(field + 1)) {
                views[field] = QByteArrayView();
                continue;
            }
            texts[field] = utf8Text(row.value(field + 1));
            views[field] = QByteArrayView(texts[field].constData(), texts[field].size());
        }
        visit(ClientResultTexts{views});
    });
}

std::optional<ClientNotes> readClientNotes(const QString& clientId)
{
    bool ok = false;
    // The identifier is trimmed and parsed, so " 42 " gives 42, while "abc" or the empty text
    // return no value without a query.
    const qint64 id = clientId.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    RecordSet rs =
        query(QStringLiteral("Select Comments, CompanyDescription from ClientDetails where ClientID = ?"), {id});
    if (rs.eof())
        return std::nullopt;
    return ClientNotes{rs.text(QStringLiteral("Comments")), rs.text(QStringLiteral("CompanyDescription"))};
}

} // namespace data
