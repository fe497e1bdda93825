/*
 * Tests the saved-search layer: named relative date ranges and how they resolve against a given
 * day, the text form written by criteriaToText and read back by criteriaFromText, resolveCriteria
 * turning a saved search into SearchCriteria for one day and one runner, and dropRemovedEntries
 * pruning picks and owners that no longer exist. Most tests build a SavedCriteria, pass it through
 * its text form, and then check the resolved or pruned result, so reading must give back exactly
 * what writing stored. Each data-driven test pairs a _data method, which adds columns and rows,
 * with a slot of the same name that fetches them.
 */
#include "core/SavedCriteria.h"

#include <QTest>

using core::RelativeRange;
using core::SavedCriteria;

class SavedCriteriaTest : public QObject {
    Q_OBJECT
private slots:
    void relativeRanges_data();
    void relativeRanges();
    void everyRangeKeepsItsToken();
    void roundTripKeepsEveryCriterion();
    void relativeRangeResolvesOnTheDayItIsRun();
    void unreadableOrForeignTextsOpenWhatTheyCan_data();
    void unreadableOrForeignTextsOpenWhatTheyCan();
    void removedEntriesAreClearedAndNamed();
    void ownerIsKeptAndMineIsWhoeverRunsIt_data();
    void ownerIsKeptAndMineIsWhoeverRunsIt();
    void removedOwnerIsClearedAndNamed();
};

void SavedCriteriaTest::relativeRanges_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // Thursday 31 December 2026; weeks begin on Monday.
    const QDate thu(2026, 12, 31);
    QTest::newRow("today") << "today" << thu << thu << thu;
    QTest::newRow("tomorrow crosses the year") << "tomorrow" << thu << QDate(2027, 1, 1) << QDate(2027, 1, 1);
    QTest::newRow("yesterday") << "yesterday" << thu << QDate(2026, 12, 30) << QDate(2026, 12, 30);
    // From a Thursday, this week runs Monday 28 December to Sunday 3 January, so the week crosses
    // the year; the next two rows check that both of its ends resolve to the same week.
    QTest::newRow("this week") << "this-week" << thu << QDate(2026, 12, 28) << QDate(2027, 1, 3);
    QTest::newRow("this week on its Monday")
        << "this-week" << QDate(2026, 12, 28) << QDate(2026, 12, 28) << QDate(2027, 1, 3);
    QTest::newRow("this week on its Sunday")
        << "this-week" << QDate(2027, 1, 3) << QDate(2026, 12, 28) << QDate(2027, 1, 3);
    QTest::newRow("next week") << "next-week" << thu << QDate(2027, 1, 4) << QDate(2027, 1, 10);
    QTest::newRow("last week") << "last-week" << thu << QDate(2026, 12, 21) << QDate(2026, 12, 27);
    // Today counts as the first of the seven days: 31 December plus 6 days gives 6 January. The
    // last-7-days range likewise runs 25 to 31 December, seven days inclusive.
    QTest::newRow("next 7 days") << "next-7-days" << thu << thu << QDate(2027, 1, 6);
    QTest::newRow("last 7 days") << "last-7-days" << thu << QDate(2026, 12, 25) << thu;
    QTest::newRow("next 30 days") << "next-30-days" << thu << thu << QDate(2027, 1, 29);
    // 2 to 31 December inclusive is 30 days, today included.
    QTest::newRow("last 30 days") << "last-30-days" << thu << QDate(2026, 12, 2) << thu;
    // This month ends today, not on the month's last day.
    QTest::newRow("this month") << "this-month" << thu << QDate(2026, 12, 1) << thu;
    QTest::newRow("next month") << "next-month" << thu << QDate(2027, 1, 1) << QDate(2027, 1, 31);
    // Last month is the whole previous month whatever today's day number is; November has 30 days,
    // so a 31st today still ends the range on the 30th.
    QTest::newRow("last month from the 31st") << "last-month" << thu << QDate(2026, 11, 1) << QDate(2026, 11, 30);
    // 2028 is a leap year, so February ends on the 29th; the next row's 2027 February ends on the
    // 28th.
    QTest::newRow("last month of a leap February")
        << "last-month" << QDate(2028, 3, 31) << QDate(2028, 2, 1) << QDate(2028, 2, 29);
    QTest::newRow("next month into February")
        << "next-month" << QDate(2027, 1, 31) << QDate(2027, 2, 1) << QDate(2027, 2, 28);
}

void SavedCriteriaTest::relativeRanges()
{
    QFETCH(QString, token);
    QFETCH(QDate, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // An unknown token gives nullopt, so the QVERIFY guards the dereference below.
    const std::optional<RelativeRange> range = core::relativeRangeNamed(token);
    QVERIFY(range);
    // Both ends of the returned pair are inclusive, as the rows show.
    const auto [first, last] = core::resolveRange(*range, today);
    QCOMPARE(first, from);
    QCOMPARE(last, to);
}

// For every range in relativeRanges(), its token must name that same range again, no two ranges
// may share a token, and each must have a non-empty caption.
void SavedCriteriaTest::everyRangeKeepsItsToken()
{
    QStringList tokens;
    for (RelativeRange range : core::relativeRanges()) {
        const QString token = core::relativeToken(range);
        QCOMPARE(core::relativeRangeNamed(token), std::optional<RelativeRange>(range));
        QVERIFY(!tokens.contains(token));
        tokens << token;
        QVERIFY(!core::relativeCaption(range).isEmpty());
    }
    // A phrase that is not one of the known tokens gives nullopt rather than a near match.
    QCOMPARE(core::relativeRangeNamed(QStringLiteral("next fortnight")), std::nullopt);
}

void SavedCriteriaTest::roundTripKeepsEveryCriterion()
{
    // The values probe the text form: blanks around the id, quotes, a percent sign and a non-ASCII
    // letter in the name, and a line break in the phone must all come back unchanged.
    SavedCriteria saved;
    saved.texts.clientId = QStringLiteral(" 42 ");
    saved.texts.clientName = QStringLiteral("Łukasz \"the\" %");
    saved.texts.company = QStringLiteral("Acme");
    saved.texts.companyType = QStringLiteral("Ltd");
    saved.texts.companySize = QStringLiteral("50");
    saved.texts.designation = QStringLiteral("CTO");
    saved.texts.email = QStringLiteral("@acme");
    saved.texts.phone = QStringLiteral("+91\n22");
    saved.texts.comments = QStringLiteral("demo");
    saved.statuses = {{3, QStringLiteral("Hot")}, {5, QStringLiteral("Cold")}};
    saved.cities = {{7, QStringLiteral("Mumbai")}};
    saved.countries = {{1, QStringLiteral("India")}};
    saved.followUp.relative = RelativeRange::ThisWeek;
    saved.lastModified.from = QDate(2026, 1, 2);
    saved.owner = core::SavedOwner{false, {9, QStringLiteral("priya")}};

    QString problem;
    // An empty problem string means the text was read without complaint.
    const SavedCriteria read = core::criteriaFromText(core::criteriaToText(saved), &problem);
    QCOMPARE(problem, QString());
    QVERIFY(read == saved);
    // A range given only a from must keep its to unset after the round trip, not gain a default
    // date.
    QCOMPARE(read.lastModified.to, std::nullopt);
}

// The text keeps the relative token, not dates, so the same saved search resolved on two days in
// different months gives a range starting on each day, while the fixed last-modified end stays as
// stored.
void SavedCriteriaTest::relativeRangeResolvesOnTheDayItIsRun()
{
    SavedCriteria saved;
    saved.texts.company = QStringLiteral("Acme");
    saved.statuses = {{3, QStringLiteral("Hot")}};
    saved.followUp.relative = RelativeRange::Next7Days;
    saved.lastModified.to = QDate(2026, 6, 30);
    const SavedCriteria read = core::criteriaFromText(core::criteriaToText(saved));
    for (const QDate& today : {QDate(2026, 12, 14), QDate(2027, 3, 1)}) {
        const core::SearchCriteria criteria = core::resolveCriteria(read, today);
        QCOMPARE(criteria.company, QStringLiteral("Acme"));
        QCOMPARE(criteria.statusIds, QList<int>{3});
        QCOMPARE(criteria.followUpFrom, std::optional<QDate>(today));
        // Next7Days resolves to today through today plus 6.
        QCOMPARE(criteria.followUpTo, std::optional<QDate>(today.addDays(6)));
        QCOMPARE(criteria.lastModifiedFrom, std::nullopt);
        QCOMPARE(criteria.lastModifiedTo, std::optional<QDate>(QDate(2026, 6, 30)));
    }
}

// Each row gives a text, the company expected after reading, whether the follow-up range ends up
// with neither end, and whether a problem must be reported.
void SavedCriteriaTest::unreadableOrForeignTextsOpenWhatTheyCan_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("company");
    QTest::addColumn<bool>("followUpOpen");
    QTest::addColumn<bool>("problem");
    QTest::newRow("keys of a newer program are ignored")
        << QByteArray(R"({"version":1,"company":"Acme","owner":{"name":"asha"},"followUp":{"relative":"today"}})")
        << "Acme" << false << false;
    // An unknown range token leaves the follow-up open and is not reported as a problem.
    QTest::newRow("a range this program does not know stays open")
        << QByteArray(R"({"version":2,"company":"Acme","followUp":{"relative":"next-fortnight"}})") << "Acme" << true
        << false;
    // A number as company, malformed status entries and a day/month/year date string are each
    // dropped, leaving empty values, yet no problem is reported.
    QTest::newRow("values of the wrong kind are left out")
        << QByteArray(R"({"company":7,"statuses":[{"id":"x"},5],"followUp":{"from":"31/12/2026"}})") << "" << true
        << false;
    // Text that is not JSON, or JSON whose top level is a list, yields empty criteria and a
    // non-empty problem.
    QTest::newRow("no JSON at all") << QByteArray("company=Acme") << "" << true << true;
    QTest::newRow("a JSON list") << QByteArray("[1,2]") << "" << true << true;
}

void SavedCriteriaTest::unreadableOrForeignTextsOpenWhatTheyCan()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, company);
    QFETCH(bool, followUpOpen);
    QFETCH(bool, problem);
    QString told;
    const SavedCriteria read = core::criteriaFromText(text, &told);
    QCOMPARE(read.texts.company, company);
    // No row yields a usable status, so every read must have an empty status list.
    QVERIFY(read.statuses.isEmpty());
    const core::SearchCriteria criteria = core::resolveCriteria(read, QDate(2026, 12, 14));
    QCOMPARE(!criteria.followUpFrom && !criteria.followUpTo, followUpOpen);
    QCOMPARE(!told.isEmpty(), problem);
}

void SavedCriteriaTest::removedEntriesAreClearedAndNamed()
{
    SavedCriteria saved;
    saved.statuses = {{3, QStringLiteral("Hot")}, {4, QStringLiteral("Warm")}, {5, QStringLiteral("Cold")}};
    saved.cities = {{7, QStringLiteral("Mumbai")}};
    saved.countries = {{1, QStringLiteral("India")}};
    // The four id lists are, as used in these tests, the statuses, cities, countries and owner
    // accounts that still exist. Here statuses 4 and 5 and city 7 are gone; country 1 stays.
    const QStringList notes = core::dropRemovedEntries(saved, {{3}, {}, {1}, {}});
    QCOMPARE(saved.statuses, (QList<core::PickedEntry>{{3, QStringLiteral("Hot")}}));
    QVERIFY(saved.cities.isEmpty());
    QCOMPARE(saved.countries.size(), 1);
    QCOMPARE(notes.size(), 2);
    // Several names share one plural note; a single name gets the singular form.
    QVERIFY2(notes[0].contains(QStringLiteral("statuses \"Warm\", \"Cold\" no longer exist")), qPrintable(notes[0]));
    QVERIFY2(notes[1].contains(QStringLiteral("city \"Mumbai\" no longer exists")), qPrintable(notes[1]));
    // A second call finds nothing left to drop, so it returns no notes.
    QCOMPARE(core::dropRemovedEntries(saved, {{3}, {}, {1}, {}}), QStringList());
}

void SavedCriteriaTest::ownerIsKeptAndMineIsWhoeverRunsIt_data()
{
    QTest::addColumn<std::optional<core::SavedOwner>>("owner");
    QTest::addColumn<std::optional<qint64>>("runBy");
    QTest::addColumn<std::optional<qint64>>("searchedOwner");
    // An empty owner means any owner; {true, {}} means whoever runs the search; {false, {id,
    // name}} means that account.
    const std::optional<qint64> none;
    const core::SavedOwner mine{true, {}};
    const core::SavedOwner priya{false, {9, QStringLiteral("priya")}};
    QTest::newRow("any owner") << std::optional<core::SavedOwner>() << std::optional<qint64>(4) << none;
    // The same saved search resolves to the runner's id, 4 here and 7 in the next row.
    QTest::newRow("mine, run by 4") << std::optional(mine) << std::optional<qint64>(4) << std::optional<qint64>(4);
    QTest::newRow("mine, run by 7") << std::optional(mine) << std::optional<qint64>(7) << std::optional<qint64>(7);
    // Someone whom no account names owns nothing.
    QTest::newRow("mine, no account") << std::optional(mine) << none << std::optional<qint64>(0);
    QTest::newRow("an account") << std::optional(priya) << std::optional<qint64>(4) << std::optional<qint64>(9);
}

void SavedCriteriaTest::ownerIsKeptAndMineIsWhoeverRunsIt()
{
    QFETCH(std::optional<core::SavedOwner>, owner);
    QFETCH(std::optional<qint64>, runBy);
    QFETCH(std::optional<qint64>, searchedOwner);
    SavedCriteria saved;
    saved.owner = owner;
    // The owner goes through the text form first, so the check covers reading it back as well.
    const SavedCriteria read = core::criteriaFromText(core::criteriaToText(saved));
    QVERIFY(read.owner == owner);
    // The third argument is the id of the account running the search.
    QCOMPARE(core::resolveCriteria(read, QDate(2026, 12, 14), runBy).ownerId, searchedOwner);
}

void SavedCriteriaTest::removedOwnerIsClearedAndNamed()
{
    SavedCriteria saved;
    saved.owner = core::SavedOwner{false, {9, QStringLiteral("priya")}};
    // Owner 9 is among the existing accounts, so nothing is dropped and no note is written.
    QCOMPARE(core::dropRemovedEntries(saved, {{}, {}, {}, {9}}), QStringList());
    QVERIFY(saved.owner);
    // Only account 4 exists, so the owner is cleared and named in the note.
    const QStringList notes = core::dropRemovedEntries(saved, {{}, {}, {}, {4}});
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].contains(QStringLiteral("owner \"priya\" no longer has an account")), qPrintable(notes[0]));
    QVERIFY(!saved.owner);
    // "Mine" is never removed: it is whoever runs the search.
    saved.owner = core::SavedOwner{true, {}};
    // With every id list empty, "mine" is still kept.
    QCOMPARE(core::dropRemovedEntries(saved, {}), QStringList());
    QVERIFY(saved.owner);
}

// QTEST_GUILESS_MAIN builds a main without a GUI application; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(SavedCriteriaTest)
#include "test_saved_criteria.moc"
