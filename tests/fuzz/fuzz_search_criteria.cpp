// Feeds the search screen's boxes, lists and date ranges with arbitrary values and checks
// what the search refuses and what it hands to the database.
#include "FuzzSupport.h"
#include "core/SearchCriteria.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Dialect.h"

namespace {

// Half of the inputs leave the date unset; the rest pick a Julian day inside a fixed span of
// years, so every date made is a valid QDate.
std::optional<QDate> takeDate(FuzzedDataProvider& input)
{
    if (!input.ConsumeBool())
        return std::nullopt;
    return QDate::fromJulianDay(
        input.ConsumeIntegralInRange<qint64>(QDate(1900, 1, 1).toJulianDay(), QDate(9999, 12, 31).toJulianDay()));
}

// Returns zero to four identifiers, each any int, including negatives, zero and repeats.
QList<int> takeIds(FuzzedDataProvider& input)
{
    QList<int> ids;
    const int count = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < count; ++i)
        ids << input.ConsumeIntegral<int>();
    return ids;
}

// Fills the nine text boxes with up to 64 characters each, then the three id lists, then the four
// optional dates, all from the same input in a fixed order.
core::SearchCriteria takeCriteria(FuzzedDataProvider& input)
{
    core::SearchCriteria c;
    for (QString* box : {&c.clientId, &c.clientName, &c.company, &c.companyType, &c.companySize, &c.designation,
                         &c.email, &c.phone, &c.comments})
        *box = fuzz::takeText(input, 64);
    c.statusIds = takeIds(input);
    c.cityIds = takeIds(input);
    c.countryIds = takeIds(input);
    c.followUpFrom = takeDate(input);
    c.followUpTo = takeDate(input);
    c.lastModifiedFrom = takeDate(input);
    c.lastModifiedTo = takeDate(input);
    return c;
}

// Text accepted as a number is one the client identifier lookup can read as a number.
void checkNumericText(const QString& text)
{
    // Text the check refuses is not tested further. The parse trims first, so blanks around
    // accepted text do not fail it.
    if (!core::isNumericText(text))
        return;
    bool ok = false;
    text.trimmed().toDouble(&ok);
    FUZZ_CHECK(ok);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const core::SearchCriteria c = takeCriteria(input);
    checkNumericText(c.clientId);
    checkNumericText(c.email);

    const core::SearchRequest request = core::buildSearchRequest(c);
    // A client identifier that is given but not numeric must produce a refusal message and no
    // filter at all.
    if (!c.clientId.isEmpty() && !core::isNumericText(c.clientId)) {
        FUZZ_CHECK(!request.refusal.isEmpty());
        FUZZ_CHECK(!request.filter);
    }
    // Without a filter there is no statement to check.
    if (!request.filter)
        return 0;
    // Every typed value travels bound to a placeholder, never inside the statement.
    const data::SearchFilter& filter = *request.filter;
    // For each engine, the count of '?' placeholders must equal the count of bound values. Typed
    // text holding a '?' that was pasted into the statement would raise the first count and break
    // the equality.
    for (const data::Dialect& dialect :
         {data::Dialect(data::Engine::SQLite), data::Dialect(data::Engine::PostgreSQL)}) {
        const data::BoundSql bound = data::searchCondition(filter, dialect);
        FUZZ_CHECK(bound.text.count(u'?') == bound.values.size());
    }
    const bool anyCriterion = !c.clientId.isEmpty() || !c.clientName.isEmpty() || !c.company.isEmpty() ||
                              !c.companyType.isEmpty() || !c.companySize.isEmpty() || !c.designation.isEmpty() ||
                              !c.email.isEmpty() || !c.phone.isEmpty() || !c.comments.isEmpty() ||
                              !c.statusIds.isEmpty() || !c.cityIds.isEmpty() || !c.countryIds.isEmpty() ||
                              c.followUpFrom || c.followUpTo || c.lastModifiedFrom || c.lastModifiedTo;
    // The filter is empty exactly when no box, list or date was given, so every criterion that is
    // set must reach it.
    FUZZ_CHECK(filter.isEmpty() == !anyCriterion);
    return 0;
}
