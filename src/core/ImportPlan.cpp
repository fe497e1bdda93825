/*
 * Turns a parsed import table into a dry run of the import. For each row, RowPlanner reads the
 * mapped cells into new-client entries and resolves the follow-up date, status and city against
 * the lookups, stopping at the first reason to refuse the row. planImport collects the refused
 * rows. It marks likely duplicates, checking stored clients first and then earlier rows of the
 * same file. It also gathers each status and city the options allow to be added, once each.
 * clientsToWrite builds the rows to store only from a plan that needs no new entries, and
 * describeDuplicate words a duplicate for the summary.
 */
#include "core/ImportPlan.h"

#include "core/InteractionLog.h"

#include <QDate>
#include <algorithm>

namespace core {
namespace {

// Day first, as the program shows dates, or the ISO form exports use.
std::optional<QDate> readDate(const QString& text)
{
    // Formats are tried in order and the first that gives a valid date wins. No month-first format
    // is listed, so a text that could be read either way is always read day first.
    for (const QString& format :
         {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy"),
          QStringLiteral("dd.MM.yyyy"), QStringLiteral("dd MMM yyyy")}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    // Text that matches none of the five formats gives no date; readFollowUp turns that into a
    // refusal.
    return std::nullopt;
}

QString quoted(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

// Holds references to the table, mapping, lookups and options, so it must not outlive planImport's
// arguments. It keeps no state between rows, so plan may be called for each row in turn.
class RowPlanner {
public:
    RowPlanner(const ImportTable& table, const ColumnMapping& mapping, const ImportLookups& lookups,
               const ImportOptions& options)
        : m_table(table), m_mapping(mapping), m_lookups(lookups), m_options(options)
    {
    }

    // The planned client, or the reason the row is refused.
    std::optional<QString> plan(const ImportRow& row, PlannedClient& planned) const
    {
        // The checks run in this order and stop at the first refusal: shape, the entries' own
        // check, follow-up date, status, then city. A refused row therefore carries exactly one
        // reason.
        if (auto refusal = checkShape(row))
            return refusal;
        // A reference, so each cell is written straight into the plan's entries.
        NewClientEntries& e = planned.entries;
        e.clientName = cell(row, ImportField::ClientName);
        e.company = cell(row, ImportField::Company);
        e.designation = cell(row, ImportField::Designation);
        e.email = cell(row, ImportField::Email);
        e.phone = cell(row, ImportField::Phone);
        e.companyType = cell(row, ImportField::CompanyType);
        e.companySize = cell(row, ImportField::CompanySize);
        e.companyDescription = cell(row, ImportField::CompanyDescription);
        // A spreadsheet cell breaks its lines with LF alone; the log's lines end in CR LF.
        e.comments = withCrLf(cell(row, ImportField::Comments));
        // The check runs on a copy with the city cleared, which leaves the planned entries as they
        // were read.
        NewClientEntries named = e;
        named.cityId = 0; // the city is checked below, with the file's own words
        if (const auto refusal = checkNewClient(named))
            return refusal->message;
        if (auto refusal = readFollowUp(row, e))
            return refusal;
        if (auto refusal = resolveStatus(row, planned))
            return refusal;
        // The city step comes last, and its result is the row's result: nothing when every step
        // passed.
        return resolveCity(row, planned);
    }

private:
    // A negative column, or one past the row's last cell, reads as empty text, so an unmapped
    // optional field needs no special case.
    QString cell(const ImportRow& row, ImportField field) const
    {
        const int column = m_mapping.column(field);
        return column >= 0 && column < row.cells.size() ? row.cells[column] : QString();
    }

    // A row may be longer than the header only by empty cells. With a 5-column header, a 7-cell
    // row whose last two cells are empty passes, while a non-empty sixth cell refuses the row with
    // "7 values where the header has 5".
    std::optional<QString> checkShape(const ImportRow& row) const
    {
        const qsizetype expected = m_table.header.size();
        // Trailing empty cells are what some programs write after the last column.
        for (qsizetype i = expected; i < row.cells.size(); ++i)
            if (!row.cells[i].isEmpty())
                return QStringLiteral("The row has %1 values where the header has %2.")
                    .arg(row.cells.size())
                    .arg(expected);
        // Rows read from a workbook have already been padded to the header's width by tableOf, so
        // they pass this check.
        if (row.cells.size() < expected)
            return QStringLiteral("The row has %1 values where the header has %2.").arg(row.cells.size()).arg(expected);
        // Every cell is held to kLongestCell, whether or not it is mapped.
        for (const QString& value : row.cells)
            if (value.size() > kLongestCell)
                return QStringLiteral("A value is longer than %1 characters.").arg(kLongestCell);
        return std::nullopt;
    }

    std::optional<QString> readFollowUp(const ImportRow& row, NewClientEntries& e) const
    {
        // The cell is trimmed first, so a blank follow-up cell counts as empty and is allowed.
        const QString text = cell(row, ImportField::FollowUpOn).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        e.followUpDate = readDate(text);
        if (!e.followUpDate)
            return QStringLiteral("The follow-up date %1 is not a date (write it as dd/mm/yyyy or yyyy-mm-dd).")
                .arg(quoted(text));
        return std::nullopt;
    }

    // A blank status gets the default. A known name gets its ID, matched through lookupKey so
    // letter case and surrounding spaces do not matter. An unknown name follows unknownStatus.
    // With Add, the name goes into newStatus and statusId is left as the entries had it.
    // clientsToWrite asserts that newStatus is empty, so the plan must be made again once the
    // status exists.
    std::optional<QString> resolveStatus(const ImportRow& row, PlannedClient& planned) const
    {
        const QString name = cell(row, ImportField::Status).trimmed();
        if (name.isEmpty()) {
            planned.entries.statusId = m_lookups.defaultStatusId;
            return std::nullopt;
        }
        const auto found = m_lookups.statuses.constFind(lookupKey(name));
        if (found != m_lookups.statuses.constEnd()) {
            planned.entries.statusId = found.value();
            return std::nullopt;
        }
        switch (m_options.unknownStatus) {
        case UnknownEntry::UseDefault:
            planned.entries.statusId = m_lookups.defaultStatusId;
            return std::nullopt;
        case UnknownEntry::Add:
            planned.newStatus = name;
            return std::nullopt;
        // Refuse breaks out to the refusal below.
        case UnknownEntry::Refuse:
            break;
        }
        return QStringLiteral("The status %1 is not in the program's list.").arg(quoted(name));
    }

    // The country narrows the search by name. With a city name found in two countries and no
    // country given, there are two matches and the row is refused; giving the country leaves one
    // match. An unknown country always goes to unknownCity, even under Add, because a new city
    // needs a known country to belong to.
    std::optional<QString> resolveCity(const ImportRow& row, PlannedClient& planned) const
    {
        const QString cityName = cell(row, ImportField::City).trimmed();
        const QString countryName = cell(row, ImportField::Country).trimmed();
        std::optional<qint16> countryId;
        if (!countryName.isEmpty()) {
            const auto country = m_lookups.countries.constFind(lookupKey(countryName));
            if (country == m_lookups.countries.constEnd())
                return unknownCity(
                    planned, QStringLiteral("The country %1 is not in the program's list.").arg(quoted(countryName)));
            countryId = country.value();
        }
        // Neither city nor country gets the default city. A country without a city is treated like
        // an unknown city.
        if (cityName.isEmpty()) {
            if (!countryId) {
                planned.entries.cityId = m_lookups.defaultCityId;
                return std::nullopt;
            }
            return unknownCity(planned, QStringLiteral("No city is given for %1.").arg(quoted(countryName)));
        }
        std::vector<ImportLookups::City> matches;
        const QString cityKey = lookupKey(cityName);
        // QMultiHash keeps equal keys next to each other, so walking from constFind while the key
        // still matches visits every city of that name.
        for (auto it = m_lookups.cities.constFind(cityKey); it != m_lookups.cities.constEnd() && it.key() == cityKey;
             ++it)
            if (!countryId || it.value().countryId == *countryId)
                matches.push_back(it.value());
        if (matches.size() == 1) {
            planned.entries.cityId = matches.front().id;
            return std::nullopt;
        }
        if (matches.size() > 1)
            return QStringLiteral("The city %1 is in several countries; add a Country column to tell them apart.")
                .arg(quoted(cityName));
        // Adding a city needs a country to put it in. Without one, an unknown city falls to
        // unknownCity, which refuses it under Add.
        if (m_options.unknownCity == UnknownEntry::Add && countryId) {
            planned.newCity = cityName;
            planned.newCityCountry = *countryId;
            return std::nullopt;
        }
        const QString where = countryId ? QStringLiteral(" for %1").arg(quoted(countryName)) : QString();
        return unknownCity(planned,
                           QStringLiteral("The city %1 is not in the program's list%2.").arg(quoted(cityName), where));
    }

    // Only UseDefault settles the problem, by taking the default city; Refuse and Add both return
    // the given reason.
    std::optional<QString> unknownCity(PlannedClient& planned, const QString& refusal) const
    {
        if (m_options.unknownCity != UnknownEntry::UseDefault)
            return refusal;
        planned.entries.cityId = m_lookups.defaultCityId;
        return std::nullopt;
    }

    const ImportTable& m_table;
    const ColumnMapping& m_mapping;
    const ImportLookups& m_lookups;
    const ImportOptions& m_options;
};

// Keeps each new status once, and each new city once per country, comparing through lookupKey. For
// example, "Pune " and "pune" in the same country count as one city, and the first spelling met is
// the one kept.
void noteNewEntries(const PlannedClient& planned, ImportPlan& plan)
{
    if (!planned.newStatus.isEmpty()) {
        const bool known = std::any_of(plan.newStatuses.cbegin(), plan.newStatuses.cend(),
                                       [&](const QString& s) { return lookupKey(s) == lookupKey(planned.newStatus); });
        if (!known)
            plan.newStatuses.append(planned.newStatus);
    }
    if (!planned.newCity.isEmpty()) {
        const bool known = std::any_of(plan.newCities.cbegin(), plan.newCities.cend(), [&](const NewCity& c) {
            return c.countryId == planned.newCityCountry && lookupKey(c.name) == lookupKey(planned.newCity);
        });
        if (!known)
            plan.newCities.push_back({planned.newCity, planned.newCityCountry});
    }
}

} // namespace

// Builds the key for every name lookup in the plan. loadImportLookups builds the stored keys with
// this same function, so the two sides match.
QString lookupKey(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

ImportPlan planImport(const ImportTable& table, const ColumnMapping& mapping, const ImportLookups& lookups,
                      const DuplicateIndex& stored, const ImportOptions& options)
{
    ImportPlan plan;
    plan.clients.reserve(table.rows.size());
    // Rows enter this index only after they are accepted, so a row is compared only with earlier
    // accepted rows and never with refused ones.
    DuplicateIndex earlierRows;
    earlierRows.reserve(static_cast<qsizetype>(table.rows.size()));
    const RowPlanner planner(table, mapping, lookups, options);
    for (const ImportRow& row : table.rows) {
        PlannedClient planned;
        planned.line = row.line;
        if (auto refusal = planner.plan(row, planned)) {
            plan.refused.push_back({row.line, *refusal});
            continue;
        }
        const NewClientEntries& e = planned.entries;
        const DuplicateKeys keys = duplicateKeys(e.clientName, e.company, e.email, e.phone);
        // Stored clients come first: a row that matches both a stored client and an earlier row is
        // reported against the stored client.
        if (const auto match = stored.find(keys))
            planned.duplicate = LikelyDuplicate{match->rule, false, match->owner};
        else if (const auto earlier = earlierRows.find(keys))
            planned.duplicate = LikelyDuplicate{earlier->rule, true, earlier->owner};
        if (planned.duplicate)
            ++plan.duplicates;
        // Each accepted row is indexed even when it is itself flagged, so later rows can be
        // matched against it too.
        earlierRows.add(keys, row.line);
        noteNewEntries(planned, plan);
        plan.clients.push_back(std::move(planned));
    }
    return plan;
}

std::vector<data::NewClient> clientsToWrite(const ImportPlan& plan, bool addDuplicates, const LogStamp& stamp)
{
    std::vector<data::NewClient> rows;
    rows.reserve(plan.clients.size());
    for (const PlannedClient& planned : plan.clients) {
        // Q_ASSERT checks the header's precondition in debug builds only.
        Q_ASSERT(planned.newStatus.isEmpty() && planned.newCity.isEmpty());
        // Flagged duplicates are left out unless addDuplicates is set; every other planned client
        // is written.
        if (planned.duplicate && !addDuplicates)
            continue;
        rows.push_back(buildNewClient(planned.entries, stamp));
    }
    return rows;
}

QString describeDuplicate(const LikelyDuplicate& duplicate)
{
    const QString rule = duplicateRuleCaption(duplicate.rule);
    if (duplicate.withinFile)
        return QStringLiteral("%1 as line %2 of the file").arg(rule).arg(duplicate.owner);
    return QStringLiteral("%1 as client ID %2").arg(rule).arg(duplicate.owner);
}

} // namespace core
