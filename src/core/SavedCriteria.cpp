/*
 * Writes a saved search as compact JSON and reads it back, turns it into SearchCriteria for one
 * day and one user, and strips picked entries whose identifiers no longer exist. The text boxes go
 * through the kTextKeys table of member pointers, which equality, writing, reading and resolving
 * all walk, so a new text box needs only a new row there. Writing leaves out empty texts, empty
 * lists and open ranges, and reading treats any missing or unusable key as empty. resolveCriteria
 * copies whatever identifiers remain, so pruning with dropRemovedEntries beforehand keeps removed
 * ones out of the search.
 */
#include "core/SavedCriteria.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace core {
namespace {

// Raised only when an older program could no longer read what is written; a new key
// needs no new version, since readers ignore keys they do not know.
constexpr int kFormatVersion = 1;

// Pairs a JSON key with the SearchCriteria member that holds its text.
struct TextKey {
    const char* key;
    QString SearchCriteria::*field;
};

constexpr TextKey kTextKeys[] = {
    {"clientId", &SearchCriteria::clientId},
    {"clientName", &SearchCriteria::clientName},
    {"company", &SearchCriteria::company},
    {"companyType", &SearchCriteria::companyType},
    {"companySize", &SearchCriteria::companySize},
    {"designation", &SearchCriteria::designation},
    {"email", &SearchCriteria::email},
    {"phone", &SearchCriteria::phone},
    {"comments", &SearchCriteria::comments},
};

QJsonArray entriesToJson(const QList<PickedEntry>& entries)
{
    QJsonArray array;
    for (const PickedEntry& entry : entries)
        array.append(QJsonObject{{QStringLiteral("id"), entry.id}, {QStringLiteral("name"), entry.name}});
    return array;
}

QList<PickedEntry> entriesFromJson(const QJsonValue& value)
{
    QList<PickedEntry> entries;
    // A value that is not an array reads as an empty list; an entry whose id is missing, not a
    // whole number or not positive is skipped.
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject object = item.toObject();
        const int id = object.value(QStringLiteral("id")).toInt(0);
        if (id > 0)
            entries.append({id, object.value(QStringLiteral("name")).toString()});
    }
    return entries;
}

QJsonValue rangeToJson(const SavedRange& range)
{
    // A relative range is written alone, by its token, and its dates are dropped.
    if (range.relative)
        return QJsonObject{{QStringLiteral("relative"), relativeToken(*range.relative)}};
    // Undefined tells the caller to leave the key out entirely.
    if (!range.from && !range.to)
        return QJsonValue::Undefined;
    QJsonObject object;
    if (range.from)
        object.insert(QStringLiteral("from"), range.from->toString(Qt::ISODate));
    if (range.to)
        object.insert(QStringLiteral("to"), range.to->toString(Qt::ISODate));
    return object;
}

std::optional<QDate> dateFromJson(const QJsonValue& value)
{
    const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
    // A missing or malformed date gives an open end rather than a failure.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

SavedRange rangeFromJson(const QJsonValue& value)
{
    // A value that is not an object reads as an empty object, which gives a fully open range.
    const QJsonObject object = value.toObject();
    SavedRange range;
    // A range named by a newer program is left open rather than guessed at.
    if (object.contains(QStringLiteral("relative"))) {
        range.relative = relativeRangeNamed(object.value(QStringLiteral("relative")).toString());
        return range;
    }
    range.from = dateFromJson(object.value(QStringLiteral("from")));
    range.to = dateFromJson(object.value(QStringLiteral("to")));
    return range;
}

void fillRange(const SavedRange& range, const QDate& today, std::optional<QDate>& from, std::optional<QDate>& to)
{
    // A relative range replaces any stored dates with the ones resolved for today.
    if (range.relative) {
        const auto [first, last] = core::resolveRange(*range.relative, today);
        from = first;
        to = last;
        return;
    }
    from = range.from;
    to = range.to;
}

QList<int> idsOf(const QList<PickedEntry>& entries)
{
    QList<int> ids;
    for (const PickedEntry& entry : entries)
        ids << entry.id;
    return ids;
}

// The removed entries' names, quoted, or their numbers when no name was kept.
QStringList dropRemoved(QList<PickedEntry>& entries, const QSet<int>& known)
{
    QStringList removed;
    for (auto it = entries.begin(); it != entries.end();) {
        if (known.contains(it->id)) {
            ++it;
            continue;
        }
        // For example, entries {3, "Pune"} and {8, ""} with only 3 known lose entry 8, which is
        // reported as number 8.
        removed << (it->name.isEmpty() ? QStringLiteral("number %1").arg(it->id) : u'"' + it->name + u'"');
        // erase returns the next entry, so the loop neither skips nor revisits one, and the kept
        // entries keep their order.
        it = entries.erase(it);
    }
    return removed;
}

QJsonValue ownerToJson(const SavedOwner& owner)
{
    if (owner.mine)
        return QJsonObject{{QStringLiteral("mine"), true}};
    // An account is written as a single object with "id" and "name", reusing the list form for one
    // entry.
    return entriesToJson({owner.account}).first();
}

std::optional<SavedOwner> ownerFromJson(const QJsonValue& value)
{
    // A missing owner, or one that is not an object, reads as <Any>.
    if (!value.isObject())
        return std::nullopt;
    if (value.toObject().value(QStringLiteral("mine")).toBool())
        return SavedOwner{true, {}};
    // Wrapped in a one-item array to reuse entriesFromJson, so an account whose id is not positive
    // reads as <Any>.
    const QList<PickedEntry> account = entriesFromJson(QJsonArray{value});
    if (account.isEmpty())
        return std::nullopt;
    return SavedOwner{false, account.front()};
}

} // namespace

bool SavedCriteria::operator==(const SavedCriteria& other) const
{
    // Only the text fields in kTextKeys take part; the other members of texts are ignored, since
    // they are never written.
    for (const TextKey& key : kTextKeys) {
        if (texts.*key.field != other.texts.*key.field)
            return false;
    }
    return statuses == other.statuses && cities == other.cities && countries == other.countries &&
           followUp == other.followUp && lastModified == other.lastModified && owner == other.owner;
}

QByteArray criteriaToText(const SavedCriteria& saved)
{
    // The version is written every time; every other key only when it has a value.
    QJsonObject object{{QStringLiteral("version"), kFormatVersion}};
    for (const TextKey& key : kTextKeys) {
        const QString& value = saved.texts.*key.field;
        if (!value.isEmpty())
            object.insert(QLatin1String(key.key), value);
    }
    const std::pair<const char*, const QList<PickedEntry>*> lists[] = {
        {"statuses", &saved.statuses}, {"cities", &saved.cities}, {"countries", &saved.countries}};
    for (const auto& [key, entries] : lists) {
        if (!entries->isEmpty())
            object.insert(QLatin1String(key), entriesToJson(*entries));
    }
    const QJsonValue followUp = rangeToJson(saved.followUp);
    if (!followUp.isUndefined())
        object.insert(QStringLiteral("followUp"), followUp);
    const QJsonValue lastModified = rangeToJson(saved.lastModified);
    if (!lastModified.isUndefined())
        object.insert(QStringLiteral("lastModified"), lastModified);
    if (saved.owner)
        object.insert(QStringLiteral("owner"), ownerToJson(*saved.owner));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

SavedCriteria criteriaFromText(const QByteArray& text, QString* problem)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    SavedCriteria saved;
    // Text that does not parse, or that parses to something other than an object, gives empty
    // criteria.
    if (!document.isObject()) {
        if (problem)
            *problem = QStringLiteral("The saved criteria could not be read (%1).").arg(error.errorString());
        return saved;
    }
    const QJsonObject object = document.object();
    for (const TextKey& key : kTextKeys)
        saved.texts.*key.field = object.value(QLatin1String(key.key)).toString();
    saved.statuses = entriesFromJson(object.value(QStringLiteral("statuses")));
    saved.cities = entriesFromJson(object.value(QStringLiteral("cities")));
    saved.countries = entriesFromJson(object.value(QStringLiteral("countries")));
    saved.followUp = rangeFromJson(object.value(QStringLiteral("followUp")));
    saved.lastModified = rangeFromJson(object.value(QStringLiteral("lastModified")));
    saved.owner = ownerFromJson(object.value(QStringLiteral("owner")));
    return saved;
}

SearchCriteria resolveCriteria(const SavedCriteria& saved, const QDate& today, std::optional<qint64> myAccountId)
{
    SearchCriteria criteria;
    for (const TextKey& key : kTextKeys)
        criteria.*key.field = saved.texts.*key.field;
    criteria.statusIds = idsOf(saved.statuses);
    criteria.cityIds = idsOf(saved.cities);
    criteria.countryIds = idsOf(saved.countries);
    fillRange(saved.followUp, today, criteria.followUpFrom, criteria.followUpTo);
    fillRange(saved.lastModified, today, criteria.lastModifiedFrom, criteria.lastModifiedTo);
    // With no owner, ownerId stays unset and the search takes any owner.
    if (saved.owner)
        // No account has the number 0, as the search screen's own "Mine" has it.
        criteria.ownerId = saved.owner->mine ? myAccountId.value_or(0) : saved.owner->account.id;
    return criteria;
}

QStringList dropRemovedEntries(SavedCriteria& saved, const KnownEntries& known)
{
    QStringList notes;
    // Builds one sentence per list; two removed cities give: The cities "Pune", number 8 no longer
    // exist; that part of the search was cleared.
    const auto note = [&notes](const QStringList& removed, const QString& singular, const QString& plural) {
        if (removed.isEmpty())
            return;
        notes << QStringLiteral("The %1 %2 no longer %3; that part of the search was cleared.")
                     .arg(removed.size() == 1 ? singular : plural, removed.join(QStringLiteral(", ")),
                          removed.size() == 1 ? QStringLiteral("exists") : QStringLiteral("exist"));
    };
    note(dropRemoved(saved.statuses, known.statuses), QStringLiteral("status"), QStringLiteral("statuses"));
    note(dropRemoved(saved.cities, known.cities), QStringLiteral("city"), QStringLiteral("cities"));
    note(dropRemoved(saved.countries, known.countries), QStringLiteral("country"), QStringLiteral("countries"));
    // A "Mine" owner is never checked, since it names whoever runs the search; an account is
    // wrapped in a one-entry list to reuse dropRemoved, and removing it turns the owner into
    // <Any>.
    if (saved.owner && !saved.owner->mine) {
        QList<PickedEntry> owner{saved.owner->account};
        const QStringList removed = dropRemoved(owner, known.accounts);
        if (!removed.isEmpty()) {
            notes << QStringLiteral("The owner %1 no longer has an account; that part of the search was cleared.")
                         .arg(removed.front());
            saved.owner.reset();
        }
    }
    return notes;
}

} // namespace core
