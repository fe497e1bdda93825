/*
 * Reads, replaces and deletes named searches in the SavedSearch table. A null OwnerName marks a
 * search as everyone's, so owner conditions switch between "is null" and "= ?" through the two
 * helpers. The ConnectionScope parameter is not read and only requires an open connection.
 */
#include "data/clients/SavedSearches.h"

#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/TableRows.h"

namespace data {
namespace {

const QString kSavedSearchTable = QStringLiteral("SavedSearch");

// Everyone's searches have no owner; "= ?" never matches a null.
QString ownerCondition(const QString& ownerName)
{
    return ownerName.isEmpty() ? QStringLiteral("OwnerName is null") : QStringLiteral("OwnerName = ?");
}

// Appended right after the name's value so the values line up with ownerCondition's marks. An
// empty owner binds nothing, matching "is null".
QVariantList ownerValues(const QString& ownerName)
{
    return ownerName.isEmpty() ? QVariantList{} : QVariantList{ownerName};
}

} // namespace

std::vector<SavedSearch> readSavedSearches(const ConnectionScope&, const QString& userName)
{
    std::vector<SavedSearch> searches;
    forEachRow(QStringLiteral("select SavedSearchID, Name, OwnerName, Criteria from SavedSearch "
                              "where OwnerName is null or OwnerName = ?"),
               {sqlText(userName)}, [&](const RowReader& row) {
                   // A null OwnerName becomes an empty QString, which forEveryone reads as
                   // everyone's.
                   searches.push_back({row.value(0).toLongLong(), row.value(1).toString(),
                                       row.isNull(2) ? QString() : row.value(2).toString(), row.value(3).toString()});
               });
    // Sorted here: the engines order texts differently.
    std::stable_sort(searches.begin(), searches.end(), [](const SavedSearch& a, const SavedSearch& b) {
        const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        // For example, the user's own "Leads" and everyone's "leads" compare equal ignoring case,
        // so the own one (forEveryone false) sorts first. Ties of the same kind keep their read
        // order.
        return !a.forEveryone() && b.forEveryone();
    });
    return searches;
}

qint64 saveSearch(const ConnectionScope&, const QString& name, const QString& ownerName, const QString& criteria)
{
    qint64 id = 0;
    runTransaction([&] {
        // Lowering both sides makes "Leads" replace "leads". The inserted name keeps the case it
        // was given.
        QVariantList values{sqlText(name.toLower())};
        values << ownerValues(ownerName);
        // Delete and insert share one transaction, so a failed insert leaves the old search in
        // place.
        execute(QStringLiteral("delete from SavedSearch where lower(Name) = ? and ") + ownerCondition(ownerName),
                values);
        id = insertRow(kSavedSearchTable,
                       {QStringLiteral("Name"), QStringLiteral("OwnerName"), QStringLiteral("Criteria")},
                       {sqlText(name), ownerName.isEmpty() ? nullText() : sqlText(ownerName), sqlText(criteria)});
    });
    return id;
}

bool deleteSavedSearch(const ConnectionScope&, qint64 id)
{
    // A count of zero deleted rows means no search had that id.
    return execute(QStringLiteral("delete from SavedSearch where SavedSearchID = ?"), {id}) > 0;
}

} // namespace data
