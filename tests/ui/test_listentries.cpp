/*
 * Checks the ui helpers that fill combo boxes and list widgets from the Status, Country and City
 * tables of a TestDatabase, and the helper that gathers the selected identifiers from a list. Each
 * fill is given an open ConnectionScope and adds entries with the row's identifier as item data. A
 * fill adds to what the widget already holds and keeps its selection and typed text. Sorted
 * widgets are checked under different default QLocale settings, so cleanup restores the system
 * locale after each test.
 */
#include "data/engine/Connection.h"
#include "support/TestDatabase.h"
#include "ui/ListEntries.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QLocale>
#include <QTest>

class ListEntriesTest : public QObject {
    Q_OBJECT
private slots:
    void fillingTwiceListsEveryEntryTwice();
    void cityListHoldsOnlyThatCountrysCities();
    void fillKeepsTheSelectionAndTypedText();
    void sortedListPutsPunctuationBeforeAny();
    void countriesInReadingOrder_data();
    void countriesInReadingOrder();
    void cleanup();
    void selectedIds_data();
    void selectedIds();
};

namespace {

// Narrowed to qint16 to match the country identifiers passed to FillCityList below.
qint16 countryId(TestDatabase& db, const QString& name)
{
    return static_cast<qint16>(
        db.query(QStringLiteral("select CountryID from Country where CountryName = ?"), {name}).field(0).toInt());
}

// The caller owns the returned widget and holds it in a unique_ptr. MultiSelection lets
// setSelected add items without clearing the ones already selected.
QListWidget* multiSelectList()
{
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    return list;
}

} // namespace

void ListEntriesTest::fillingTwiceListsEveryEntryTwice()
{
    TestDatabase db;
    // Counted from the table instead of assumed, so the checks hold for any seeded set of
    // statuses.
    const int statuses = static_cast<int>(db.count(QStringLiteral("select count(*) from Status")));
    QComboBox combo;
    std::unique_ptr<QListWidget> list(multiSelectList());
    data::ConnectionScope connection;
    ui::FillStatusList(connection, &combo);
    ui::FillStatusList(connection, &combo);
    ui::FillCountryList(connection, list.get());
    ui::FillCountryList(connection, list.get());
    // A second fill adds to the first instead of replacing it, so every entry appears twice.
    QCOMPARE(combo.count(), 2 * statuses);
    // Database order, identifier as item data, the second round after the first.
    QCOMPARE(combo.itemText(0), QStringLiteral("New Lead"));
    QCOMPARE(ui::itemData(&combo, 0), 1);
    QCOMPARE(combo.itemText(statuses), QStringLiteral("New Lead"));
    QCOMPARE(ui::itemData(&combo, statuses), 1);
    // The country list is checked only for its shape: an even count, with the first entry repeated
    // at the start of the second half.
    QCOMPARE(list->count() % 2, 0);
    QCOMPARE(list->item(0)->text(), list->item(list->count() / 2)->text());
    // The fill helpers leave the scope's connection open.
    QVERIFY(data::isConnectionOpen());
}

void ListEntriesTest::cityListHoldsOnlyThatCountrysCities()
{
    TestDatabase db;
    const qint16 india = countryId(db, QStringLiteral("India"));
    // The test data must hold a country with no cities, so that filling for it gives an empty
    // combo.
    const qint16 empty = countryId(db, QStringLiteral("Antarctica"));
    QVERIFY(empty > 0);
    QCOMPARE(db.count(QStringLiteral("select count(*) from City where CountryID = ?"), {empty}), qint64(0));

    QComboBox combo;
    data::ConnectionScope connection;
    ui::FillCityList(connection, &combo, empty);
    QCOMPARE(combo.count(), 0);
    ui::FillCityList(connection, &combo, india);
    const int bangalore = combo.findText(QStringLiteral("Bangalore"));
    QVERIFY(bangalore >= 0);
    // The city's identifier comes back as its item data.
    QCOMPARE(ui::itemData(&combo, bangalore), 20);
}

void ListEntriesTest::fillKeepsTheSelectionAndTypedText()
{
    TestDatabase db;
    const qint16 india = countryId(db, QStringLiteral("India"));
    data::ConnectionScope connection;

    QComboBox picked;
    // The entry "Won" with data 8 was added and selected before the fill, and it must still be
    // current afterwards.
    ui::setSorted(&picked, true);
    ui::addEntry(&picked, QStringLiteral("Won"), 8);
    picked.setCurrentIndex(0);
    ui::FillStatusList(connection, &picked);
    QCOMPARE(picked.currentText(), QStringLiteral("Won"));
    QCOMPARE(ui::itemData(&picked, picked.currentIndex()), 8);

    QComboBox nothingPicked;
    ui::FillStatusList(connection, &nothingPicked);
    // A combo with nothing selected stays at -1 after the fill and does not move to the first
    // entry.
    QCOMPARE(nothingPicked.currentIndex(), -1);

    // An editable combo keeps what the user typed into it.
    QComboBox typed;
    typed.setEditable(true);
    typed.setEditText(QStringLiteral("Pune"));
    ui::FillCityList(connection, &typed, india);
    QVERIFY(typed.count() > 0);
    // Entries arrive but none is chosen, so the typed "Pune" is still the combo's text.
    QCOMPARE(typed.currentIndex(), -1);
    QCOMPARE(typed.currentText(), QStringLiteral("Pune"));

    std::unique_ptr<QListWidget> list(multiSelectList());
    ui::addEntry(list.get(), QStringLiteral("<Any>"), 0);
    list->item(0)->setSelected(true);
    // The selected "<Any>" item must remain the only selection after the statuses are added.
    ui::FillStatusList(connection, list.get());
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("<Any>"));
}

void ListEntriesTest::sortedListPutsPunctuationBeforeAny()
{
    TestDatabase db;
    // A status that begins with "!" should sort ahead of "<Any>" in the sorted list.
    db.execute(QStringLiteral("insert into Status (Status) values (?)"), {QStringLiteral("!Urgent")});
    const int urgentId =
        db.query(QStringLiteral("select StatusID from Status where Status = '!Urgent'")).field(0).toInt();

    std::unique_ptr<QListWidget> list(multiSelectList());
    ui::setSorted(list.get(), true);
    ui::addEntry(list.get(), QStringLiteral("<Any>"), 0);
    {
        // The braces close the connection before the checks.
        data::ConnectionScope connection;
        ui::FillStatusList(connection, list.get());
    }
    QCOMPARE(list->item(0)->text(), QStringLiteral("!Urgent"));
    QCOMPARE(ui::itemData(list.get(), 0), urgentId);
    QCOMPARE(list->item(1)->text(), QStringLiteral("<Any>"));
    // Each entry from index 3 on must not collate before the one ahead of it; the first two places
    // are checked by name above.
    for (int i = 3; i < list->count(); ++i)
        QVERIFY2(!ui::collatesBefore(list->item(i)->text(), list->item(i - 1)->text()),
                 qPrintable(list->item(i)->text()));

    // "!Urgent" stands at index 0 and is never collected; "<Any>" now is, with its 0.
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    QString ids;
    // True because an entry past the first is selected, and ids is replaced by that entry's 0.
    QVERIFY(ui::GetSelectedIds(list.get(), ids));
    QCOMPARE(ids, QStringLiteral("0"));
}

void ListEntriesTest::cleanup()
{
    // Undoes the QLocale::setDefault made by countriesInReadingOrder so that later tests sort
    // under the system locale.
    QLocale::setDefault(QLocale::system());
}

void ListEntriesTest::countriesInReadingOrder_data()
{
    QTest::addColumn<QLocale>("locale");
    // Each run of names stands together, in this order.
    QTest::addColumn<QList<QStringList>>("runs");

    // Under the C locale and English, accented names sit among their unaccented neighbours.
    const QList<QStringList> common{{"Afghanistan", "Åland Islands", "Albania"},
                                    {"Costa Rica", "Côte d'Ivoire", "Croatia"},
                                    {"Cuba", "Curaçao", "Cyprus"},
                                    {"Qatar", "Réunion", "Romania"},
                                    {"Tunisia", "Türkiye", "Turkmenistan"}};
    QTest::newRow("no language (C locale)") << QLocale::c() << common;
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom) << common;
    // Swedish has Å as a letter of its own after Z, and reads Ü as Y.
    QTest::newRow("Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden)
                             << QList<QStringList>{{"Afghanistan", "Albania"},
                                                   {"Zimbabwe", "Åland Islands"},
                                                   {"Tuvalu", "Türkiye", "Uganda"}};
}

void ListEntriesTest::countriesInReadingOrder()
{
    QFETCH(QLocale, locale);
    QFETCH(QList<QStringList>, runs);
    // Set before the widgets are created and filled.
    QLocale::setDefault(locale);
    TestDatabase db;
    QComboBox combo;
    ui::setSorted(&combo, true);
    std::unique_ptr<QListWidget> list(multiSelectList());
    ui::setSorted(list.get(), true);
    {
        data::ConnectionScope connection;
        ui::FillCountryList(connection, &combo);
        ui::FillCountryList(connection, list.get());
    }
    QStringList names;
    for (int i = 0; i < combo.count(); ++i)
        names << combo.itemText(i);
    for (const QStringList& run : runs) {
        // Each run is found by its first name, and the names that follow must match the run
        // exactly, so the whole run stands together in order.
        const qsizetype first = names.indexOf(run.first());
        QVERIFY2(first >= 0, qPrintable(run.first()));
        QCOMPARE(names.mid(first, run.size()), run);
    }
    // Combos and list boxes keep one order.
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->item(i)->text(), names.at(i));
}

void ListEntriesTest::selectedIds_data()
{
    QTest::addColumn<QList<int>>("itemData");
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<QString>("textBefore");
    QTest::addColumn<bool>("anySelected");
    QTest::addColumn<QString>("textAfter");

    const QList<int> data{0, 4, 7, 9, 12};
    // Row 0 is never looked at, so only rows 1, 3 and 4 count, joined by commas in list order: 4,
    // 9 and 12.
    QTest::newRow("three in list order") << data << QList<int>{1, 3, 4} << QString() << true
                                         << QStringLiteral("4,9,12");
    // A selection replaces the text passed in; nothing is appended to it.
    QTest::newRow("one replaces the old text")
        << data << QList<int>{2} << QStringLiteral("99") << true << QStringLiteral("7");
    QTest::newRow("nothing selected keeps the text")
        << data << QList<int>{} << QStringLiteral("left as it was") << false << QStringLiteral("left as it was");
    // Selecting only row 0 counts as nothing selected: the call returns false and the text is left
    // as it was.
    QTest::newRow("only the first entry is never looked at")
        << data << QList<int>{0} << QStringLiteral("5") << false << QStringLiteral("5");
    QTest::newRow("empty list") << QList<int>{} << QList<int>{} << QStringLiteral("x") << false << QStringLiteral("x");
    // Identifiers are written as signed numbers, from a negative one up to the largest qint16.
    QTest::newRow("negative identifiers")
        << QList<int>{0, -3, 32767} << QList<int>{1, 2} << QString() << true << QStringLiteral("-3,32767");
}

void ListEntriesTest::selectedIds()
{
    QFETCH(QList<int>, itemData);
    QFETCH(QList<int>, selectedRows);
    QFETCH(QString, textBefore);
    QFETCH(bool, anySelected);
    QFETCH(QString, textAfter);

    std::unique_ptr<QListWidget> list(multiSelectList());
    for (int i = 0; i < itemData.size(); ++i)
        ui::addEntry(list.get(), QStringLiteral("Entry %1").arg(i), itemData[i]);
    for (int row : selectedRows)
        list->item(row)->setSelected(true);
    QString ids = textBefore;
    // The return value says whether any entry past the first was selected; the checks expect ids
    // to change only when it is true.
    QCOMPARE(ui::GetSelectedIds(list.get(), ids), anySelected);
    QCOMPARE(ids, textAfter);
}

QTEST_MAIN(ListEntriesTest)
#include "test_listentries.moc"
