/*
 * Tests the sort keys for table columns. plainNumber, cellDay and cellTime read a cell's UTF-8
 * bytes as a number, a Julian day or milliseconds since midnight. sortedRowOrder and sortRows
 * order row indices by a CellOrder, reading each row's bytes through a callback. The expected
 * orders fix how a Generic column mixes numbers and texts, where empty or unreadable dates and
 * times go, and that tied rows keep their input order in both directions. otherWayRound must
 * reverse a sort from its tie flags alone and agree with a fresh sort, and cellLess must order a
 * pair of cells as the sort does.
 */
#include "core/SortKeys.h"

#include <QTest>

using core::CellOrder;

class SortKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void onlyPlainFiniteNumbersAreNumbers_data();
    void onlyPlainFiniteNumbersAreNumbers();
    void onlyRealDatesAndTimesAreWhens_data();
    void onlyRealDatesAndTimesAreWhens();
    void columnsSortByTheirKind_data();
    void columnsSortByTheirKind();
    void equalCellsKeepTheirOrderBothWays();
    void otherWayRoundAgreesWithAFreshSort_data() { columnsSortByTheirKind_data(); }
    void otherWayRoundAgreesWithAFreshSort();
    void pairComparisonAgreesWithTheSort();
};

namespace {

// The UTF-8 copies live in bytes for the whole call, because the callback hands out views into
// them; the returned row indices are then mapped back to the original strings.
QStringList sorted(const QStringList& cells, CellOrder order, bool descending)
{
    std::vector<QByteArray> bytes;
    for (const QString& cell : cells)
        bytes.push_back(cell.toUtf8());
    const std::vector<int> rows = core::sortedRowOrder(static_cast<int>(cells.size()), order, descending,
                                                       [&bytes](int row) { return QByteArrayView(bytes[row]); });
    QStringList result;
    for (int row : rows)
        result << cells.at(row);
    return result;
}

} // namespace

void SortKeysTest::initTestCase()
{
    // Whatever the machine's language, the order of letters must be a reader's.
    QLocale::setDefault(QLocale::c());
}

void SortKeysTest::onlyPlainFiniteNumbersAreNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << "42" << true << 42.0;
    QTest::newRow("signed with blanks") << "  -3.5 " << true << -3.5;
    QTest::newRow("plus sign") << "+7" << true << 7.0;
    QTest::newRow("point first") << ".5" << true << 0.5;
    // An exponent counts here as part of a plain number.
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    // NaN and infinity are refused in any spelling, as is a value that overflows to infinity, so
    // such cells sort as text.
    QTest::newRow("Nan") << "Nan" << false << 0.0;
    QTest::newRow("NaN") << "NaN" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("Infinity") << "-Infinity" << false << 0.0;
    QTest::newRow("too large to be finite") << "1e999" << false << 0.0;
    // Hexadecimal and a comma as decimal point are refused; for refused rows the value column is
    // not checked.
    QTest::newRow("hexadecimal") << "0x1F" << false << 0.0;
    QTest::newRow("comma") << "1,5" << false << 0.0;
    QTest::newRow("digits then letters") << "1a" << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void SortKeysTest::onlyPlainFiniteNumbersAreNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const QByteArray bytes = text.toUtf8();
    const auto number = core::plainNumber(bytes);
    QCOMPARE(number.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*number, value);
}

void SortKeysTest::onlyRealDatesAndTimesAreWhens_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QTime>("clock");
    // Dates may be day/month/year or ISO. Times are 12-hour with AM or PM in either letter case,
    // and the hour may lack its leading zero.
    QTest::newRow("day first and short time") << "05/03/2007" << QDate(2007, 3, 5) << "3:07 PM" << QTime(15, 7);
    QTest::newRow("ISO and padded time") << "2007-03-05" << QDate(2007, 3, 5) << "03:07 am" << QTime(3, 7);
    // 12:00 AM is midnight, read as zero milliseconds; 29 February is valid in the leap year 2008.
    QTest::newRow("midnight and noon") << "29/02/2008" << QDate(2008, 2, 29) << "12:00 AM" << QTime(0, 0);
    // Impossible dates and times give nullopt rather than rolling over into the next month or
    // hour.
    QTest::newRow("no 30th of February, no 75th minute") << "30/02/2007" << QDate() << "10:75 AM" << QTime();
    QTest::newRow("no 13th month, no 13 o'clock") << "2007-13-01" << QDate() << "13:00 PM" << QTime();
    QTest::newRow("empty") << "" << QDate() << "" << QTime();
}

void SortKeysTest::onlyRealDatesAndTimesAreWhens()
{
    QFETCH(QString, date);
    QFETCH(QDate, day);
    QFETCH(QString, time);
    QFETCH(QTime, clock);
    const auto readDay = core::cellDay(date.toUtf8());
    // cellDay returns a Julian day number and cellTime milliseconds since midnight, so both
    // compare with QDate and QTime directly.
    QCOMPARE(readDay.has_value(), day.isValid());
    if (readDay)
        QCOMPARE(*readDay, day.toJulianDay());
    const auto readTime = core::cellTime(time.toUtf8());
    QCOMPARE(readTime.has_value(), clock.isValid());
    if (readTime)
        QCOMPARE(*readTime, clock.msecsSinceStartOfDay());
}

void SortKeysTest::columnsSortByTheirKind_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("ascending");
    const int generic = int(CellOrder::Generic);
    // Nan is a text, so it sorts after every number.
    QTest::newRow("numbers as numbers, a Nan among them is a text")
        << generic << QStringList{"4", "1", "Nan", "2", "7", "9", "5"}
        << QStringList{"1", "2", "4", "5", "7", "9", "Nan"};
    QTest::newRow("a client called Nan or inf sorts among the names")
        << generic << QStringList{"Nan", "Asha", "inf", "Zoe"} << QStringList{"Asha", "inf", "Nan", "Zoe"};
    // Numbers compare by value, so 9 comes before 100; "1a" is a text and follows all the numbers.
    QTest::newRow("numbers before texts, negative first")
        << generic << QStringList{"large", "100", "-2", "9", "1a"} << QStringList{"-2", "9", "100", "1a", "large"};
    QTest::newRow("letters with accents beside their plain letters")
        << generic << QStringList{"Zimbabwe", "Åland Islands", "Czechia", "Côte d'Ivoire", "Rwanda", "Réunion"}
        << QStringList{"Åland Islands", "Côte d'Ivoire", "Czechia", "Réunion", "Rwanda", "Zimbabwe"};
    QTest::newRow("letter case does not split the alphabet")
        << generic << QStringList{"beta", "Alpha", "gamma", "alpha"} << QStringList{"alpha", "Alpha", "beta", "gamma"};
    // Empty and unreadable dates come first when ascending and keep their input order among
    // themselves.
    QTest::newRow("dates as dates, empty and unreadable first")
        << int(CellOrder::Date) << QStringList{"05/03/2007", "31/12/2006", "", "20/01/2007", "30/02/2007"}
        << QStringList{"", "30/02/2007", "31/12/2006", "20/01/2007", "05/03/2007"};
    // 12:30 AM is half past midnight, so it is the earliest real time.
    QTest::newRow("times as times") << int(CellOrder::Time) << QStringList{"3:07 PM", "11:00 AM", "12:30 AM", ""}
                                    << QStringList{"", "12:30 AM", "11:00 AM", "3:07 PM"};
}

void SortKeysTest::columnsSortByTheirKind()
{
    QFETCH(int, order);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, ascending);
    QCOMPARE(sorted(cells, CellOrder(order), false), ascending);
    // The exact reverse holds here only because no two cells in these rows are equal.
    const QStringList descending(ascending.rbegin(), ascending.rend());
    QCOMPARE(sorted(cells, CellOrder(order), true), descending);
}

void SortKeysTest::equalCellsKeepTheirOrderBothWays()
{
    // "7" and "7.0" are equal numbers. Ascending gives 7 (row 3), 7.0 (5), a (1, 4), b (0, 2).
    // Descending gives b (0, 2), a (1, 4), 7 (3, 5), so ties keep their input order and the result
    // is not the ascending order reversed.
    std::vector<QByteArray> cells{"b", "a", "b", "7", "a", "7.0"};
    const auto rows = [&cells](bool descending) {
        return core::sortedRowOrder(static_cast<int>(cells.size()), CellOrder::Generic, descending,
                                    [&cells](int row) { return QByteArrayView(cells[row]); });
    };
    QCOMPARE(rows(false), (std::vector<int>{3, 5, 1, 4, 0, 2}));
    QCOMPARE(rows(true), (std::vector<int>{0, 2, 1, 4, 3, 5}));

    // A column sorted before holds runs of one text; a number breaks a run.
    cells = {"a", "a", "b", "b", "7", "7", "b", "a"};
    // Rows 4 and 5 hold the number 7; the a rows are 0, 1 and 7; the b rows are 2, 3 and 6.
    QCOMPARE(rows(false), (std::vector<int>{4, 5, 0, 1, 7, 2, 3, 6}));
    QCOMPARE(rows(true), (std::vector<int>{2, 3, 6, 0, 1, 7, 4, 5}));
}

void SortKeysTest::otherWayRoundAgreesWithAFreshSort()
{
    QFETCH(int, order);
    QFETCH(QStringList, cells);
    // Ties of every kind, so that the order of equal rows counts too.
    cells << cells << QStringLiteral("7") << QStringLiteral("7.0");
    for (const bool descending : {false, true}) {
        std::vector<QByteArray> bytes;
        for (const QString& cell : cells)
            bytes.push_back(cell.toUtf8());
        const auto cellAt = [&bytes](int row) {
            return QByteArrayView(bytes[row]);
        };
        const auto rows = static_cast<int>(bytes.size());
        // Sorts once, then rewrites bytes into that sorted order. The callback captures bytes by
        // reference, so the fresh sort the other way reads the already sorted column.
        const core::SortedRows first = core::sortRows(rows, CellOrder(order), descending, cellAt);
        std::vector<QByteArray> sortedBytes;
        for (int row : first.rows)
            sortedBytes.push_back(bytes[row]);
        bytes = sortedBytes;
        const core::SortedRows fresh = core::sortRows(rows, CellOrder(order), !descending, cellAt);
        // otherWayRound gets only the tie flags, so its rows are positions within the first sort's
        // output, the same indices the fresh sort over the sorted bytes returns.
        const core::SortedRows reused = core::otherWayRound(first.tiedWithPrevious);
        QCOMPARE(reused.rows, fresh.rows);
        QCOMPARE(reused.tiedWithPrevious, fresh.tiedWithPrevious);
    }
}

void SortKeysTest::pairComparisonAgreesWithTheSort()
{
    using Kind = CellOrder;
    // 9 is less than 10 by value, not by text; every number is less than the text Nan; and a cell
    // is never less than itself.
    QVERIFY(core::cellLess(Kind::Generic, QStringLiteral("9"), QStringLiteral("10")));
    QVERIFY(!core::cellLess(Kind::Generic, QStringLiteral("10"), QStringLiteral("9")));
    QVERIFY(core::cellLess(Kind::Generic, QStringLiteral("10"), QStringLiteral("Nan")));
    QVERIFY(!core::cellLess(Kind::Generic, QStringLiteral("a"), QStringLiteral("a")));
    QVERIFY(core::cellLess(Kind::Generic, QStringLiteral("Åland"), QStringLiteral("Zimbabwe")));
    // Date cells compare by day, so day/month text from 2006 comes before 2007.
    QVERIFY(core::cellLess(Kind::Date, QStringLiteral("31/12/2006"), QStringLiteral("05/03/2007")));
}

// Generates a main that runs the slots without creating a GUI application.
QTEST_GUILESS_MAIN(SortKeysTest)
#include "test_sort_keys.moc"
