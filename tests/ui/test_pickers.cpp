/*
 * Tests the date and time pickers, whose tick box decides whether they hold a value. Each picker
 * starts out showing the fixed time of core::Clock but holds no value. checkTickBox runs the same
 * sequence on either picker, typing into the editor through a function the caller passes in.
 * cleanup resets the clock after every test, so a fixed time never carries into the next test.
 */
#include "core/Clock.h"
#include "ui/Pickers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

class PickersTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void startOnTheProgramsClock();
    void tickBoxDecidesTheValue_data();
    void tickBoxDecidesTheValue();
};

namespace {

// The same steps for either picker: the value to set and a later one typed into the editor.
template <typename Picker, typename Value>
void checkTickBox(Picker& picker, const Value& value, const Value& later, void (*typeInto)(Picker&, const Value&))
{
    // Counts valueChanged emissions, so each step below can check how many the picker has sent so
    // far.
    QSignalSpy changes(&picker, &ui::ValuePicker::valueChanged);
    QVERIFY(!picker.hasValue());
    QVERIFY(!picker.value().has_value());
    typeInto(picker, value);
    QCOMPARE(changes.count(), 0); // unticked, the shown value is only a hint

    picker.setValue(later);
    QVERIFY(picker.hasValue());
    QCOMPARE(picker.value(), std::optional<Value>(later));
    QCOMPARE(changes.count(), 1); // the tick; the value was set while unticked
    typeInto(picker, value);
    QCOMPARE(picker.value(), std::optional<Value>(value));
    QCOMPARE(changes.count(), 2);

    // clearValue unticks the box, and setting an empty optional keeps it unticked; neither call
    // needs the box to be ticked first.
    picker.clearValue();
    QVERIFY(!picker.value().has_value());
    picker.setValue(std::optional<Value>());
    QVERIFY(!picker.hasValue());

    // With the box hidden, the editor's shown value counts as the value. That is the date or time
    // typed last, which the editor kept through clearValue.
    picker.setCheckBoxVisible(false);
    QVERIFY(!picker.isCheckBoxVisible());
    QCOMPARE(picker.value(), std::optional<Value>(value));
}

} // namespace

void PickersTest::cleanup()
{
    core::Clock::reset();
}

void PickersTest::startOnTheProgramsClock()
{
    // A fixed clock makes the picker's first shown date and time predictable.
    core::Clock::setFixed(QDateTime(QDate(2007, 3, 12), QTime(10, 41, 7)));
    const ui::DatePicker date;
    const ui::TimePicker time;
    QCOMPARE(date.shownDate(), QDate(2007, 3, 12));
    QCOMPARE(time.shownTime(), QTime(10, 41, 7));
    QVERIFY(!date.hasValue());
    QVERIFY(!time.hasValue());
}

void PickersTest::tickBoxDecidesTheValue_data()
{
    QTest::addColumn<bool>("date");
    QTest::newRow("date picker") << true;
    QTest::newRow("time picker") << false;
}

void PickersTest::tickBoxDecidesTheValue()
{
    QFETCH(bool, date);
    core::Clock::setFixed(QDateTime(QDate(2007, 3, 12), QTime(10, 41, 7)));
    if (date) {
        ui::DatePicker picker;
        // The captureless lambda converts to the function pointer parameter. The template
        // arguments are written out because deduction does not look through that conversion.
        checkTickBox<ui::DatePicker, QDate>(picker, QDate(2007, 3, 20), QDate(2008, 1, 2),
                                            [](ui::DatePicker& p, const QDate& d) { p.editor()->setDate(d); });
    } else {
        ui::TimePicker picker;
        checkTickBox<ui::TimePicker, QTime>(picker, QTime(9, 5), QTime(16, 30),
                                            [](ui::TimePicker& p, const QTime& t) { p.editor()->setTime(t); });
    }
}

QTEST_MAIN(PickersTest)
#include "test_pickers.moc"
