#include "ui/GridModel.h"
#include "ui/PackedRows.h"

#include <QTest>

class PackedRowsTest : public QObject {
    Q_OBJECT
private slots:
    void cellsRoundTrip_data();
    void cellsRoundTrip();
    void changesReorderingAndRemovalKeepOtherRows();
    void modelKeepsItsApiOverPackedRows();
};

void PackedRowsTest::cellsRoundTrip_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("plain") << QStringList{"1", "Asha", "Acme"};
    QTest::newRow("empty cells between and at the end") << QStringList{"", "x", "", "", ""};
    QTest::newRow("accents, CJK and a character outside the BMP")
        << QStringList{QStringLiteral("Zoë Ñandú"), QStringLiteral("東京"), QStringLiteral("a\U0001F600b")};
    QTest::newRow("long cell and line breaks")
        << QStringList{QString(20000, u'x'), QStringLiteral("080 1\r\n080 2"), QString(200, u'é')};
}

void PackedRowsTest::cellsRoundTrip()
{
    QFETCH(QStringList, cells);
    ui::PackedRows rows;
    rows.append(cells);
    rows.append(QStringList{"other"});
    for (int col = 0; col < cells.size(); ++col)
        QCOMPARE(rows.cell(0, col), cells.at(col));
    QCOMPARE(rows.cell(0, static_cast<int>(cells.size()) + 3), QString());
    QCOMPARE(rows.cell(1, 0), QStringLiteral("other"));
}

void PackedRowsTest::changesReorderingAndRemovalKeepOtherRows()
{
    ui::PackedRows rows;
    for (int i = 0; i < 5000; ++i)
        rows.append(QStringList{QString::number(i), QStringLiteral("name %1").arg(i)});
    rows.setCell(10, 1, QStringLiteral("changed"));
    rows.setCell(11, 4, QStringLiteral("far column"));
    QCOMPARE(rows.cell(10, 1), QStringLiteral("changed"));
    QCOMPARE(rows.cell(10, 0), QStringLiteral("10"));
    QCOMPARE(rows.cell(11, 4), QStringLiteral("far column"));
    QCOMPARE(rows.cell(11, 1), QStringLiteral("name 11"));

    std::vector<int> reversed;
    for (int i = rows.size() - 1; i >= 0; --i)
        reversed.push_back(i);
    rows.reorder(reversed);
    QCOMPARE(rows.cell(0, 0), QStringLiteral("4999"));
    QCOMPARE(rows.cell(4989, 1), QStringLiteral("changed"));
    rows.erase(0);
    QCOMPARE(rows.size(), 4999);
    QCOMPARE(rows.cell(0, 0), QStringLiteral("4998"));
    rows.resize(5001);
    QCOMPARE(rows.cell(5000, 0), QString());
}

void PackedRowsTest::modelKeepsItsApiOverPackedRows()
{
    ui::GridModel model;
    model.setColumnCount(3);
    model.resetRows({QStringList{"b", "2", "x"}, QStringList{"a", "10", "extra", "dropped"}});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.text(1, 3), QString());
    model.setText(0, 2, QStringLiteral("y"));
    model.sortRows(1, false, [](const QString& l, const QString& r) { return l.toInt() < r.toInt(); });
    QCOMPARE(model.text(0, 0), QStringLiteral("b"));
    QCOMPARE(model.text(0, 2), QStringLiteral("y"));
    model.setColumnCount(2);
    model.setColumnCount(3);
    QCOMPARE(model.text(1, 2), QString());
    model.appendRow({"c", "1"});
    QCOMPARE(model.text(2, 0), QStringLiteral("c"));
}

QTEST_GUILESS_MAIN(PackedRowsTest)
#include "test_packed_rows.moc"
