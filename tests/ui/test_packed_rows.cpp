/*
 * Tests ui::PackedRows, a row store that is read and written cell by cell, and ui::GridModel built
 * on top of it. The cases cover round trips of awkward texts and editing, reordering, erasing and
 * resizing among thousands of rows. They also cover bounded memory under repeated rewrites and row
 * numbers kept across appends, reorders and removals. Further cases hand batches from one store to
 * another and apply moveRows with its permutation. Signal spies check that an edit or a removal
 * reaches views as one change.
 */
#include "ui/GridModel.h"
#include "ui/PackedRows.h"

#include <QSignalSpy>
#include <QTest>

class PackedRowsTest : public QObject {
    Q_OBJECT
private slots:
    void cellsRoundTrip_data();
    void cellsRoundTrip();
    void changesReorderingAndRemovalKeepOtherRows();
    void modelKeepsItsApiOverPackedRows();
    void editsRewriteARowInPlaceAsOneChange();
    void arrivingRowsAndRemovalKeepTheRowNumbers();
    void batchesHandedOverKeepEveryCell();
    void rowsMoveToTheirPlaces_data();
    void rowsMoveToTheirPlaces();
};

void PackedRowsTest::cellsRoundTrip_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("plain") << QStringList{"1", "Asha", "Acme"};
    QTest::newRow("empty cells between and at the end") << QStringList{"", "x", "", "", ""};
    QTest::newRow("accents, CJK and a character outside the BMP")
        << QStringList{QStringLiteral("Zoë Ñandú"), QStringLiteral("東京"), QStringLiteral("a\U0001F600b")};
    // The byte order mark is an ordinary character here and must survive at the start of a cell,
    // inside one and alone.
    QTest::newRow("byte order mark leading a cell and inside one")
        << QStringList{QStringLiteral("\uFEFFAsha"), QStringLiteral("a\uFEFFb"), QStringLiteral("\uFEFF")};
    QTest::newRow("long cell and line breaks")
        << QStringList{QString(20000, u'x'), QStringLiteral("080 1\r\n080 2"), QString(200, u'é')};
}

void PackedRowsTest::cellsRoundTrip()
{
    QFETCH(QStringList, cells);
    ui::PackedRows rows;
    // A second row follows, so reading the first row must stop at its own end and not run into the
    // next.
    rows.append(cells);
    rows.append(QStringList{"other"});
    for (int col = 0; col < cells.size(); ++col)
        QCOMPARE(rows.cell(0, col), cells.at(col));
    // A column past the row's cells reads as empty.
    QCOMPARE(rows.cell(0, static_cast<int>(cells.size()) + 3), QString());
    QCOMPARE(rows.cell(1, 0), QStringLiteral("other"));
}

void PackedRowsTest::changesReorderingAndRemovalKeepOtherRows()
{
    ui::PackedRows rows;
    for (int i = 0; i < 5000; ++i)
        rows.append(QStringList{QString::number(i), QStringLiteral("name %1").arg(i)});
    rows.setCell(10, 1, QStringLiteral("changed"));
    // Column 4 is written on a row that has two cells, and the row's existing cells must keep
    // their texts.
    rows.setCell(11, 4, QStringLiteral("far column"));
    QCOMPARE(rows.cell(10, 1), QStringLiteral("changed"));
    QCOMPARE(rows.cell(10, 0), QStringLiteral("10"));
    QCOMPARE(rows.cell(11, 4), QStringLiteral("far column"));
    QCOMPARE(rows.cell(11, 1), QStringLiteral("name 11"));

    std::vector<int> reversed;
    // reversed holds old row numbers by new position: new row 0 is old row 4999, and old row 10
    // lands at 4999 - 10 = 4989.
    for (int i = rows.size() - 1; i >= 0; --i)
        reversed.push_back(i);
    rows.reorder(reversed);
    QCOMPARE(rows.cell(0, 0), QStringLiteral("4999"));
    QCOMPARE(rows.cell(4989, 1), QStringLiteral("changed"));
    // Erasing row 0 shifts the rest up, so old row 4998 comes first.
    rows.erase(0);
    QCOMPARE(rows.size(), 4999);
    QCOMPARE(rows.cell(0, 0), QStringLiteral("4998"));
    // Growing past the end adds empty rows.
    rows.resize(5001);
    QCOMPARE(rows.cell(5000, 0), QString());
}

void PackedRowsTest::modelKeepsItsApiOverPackedRows()
{
    ui::GridModel model;
    model.setColumnCount(3);
    // The fourth text of the second row exceeds the three columns and is dropped.
    model.resetRows({QStringList{"b", "2", "x"}, QStringList{"a", "10", "extra", "dropped"}});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.text(1, 3), QString());
    model.setText(0, 2, QStringLiteral("y"));
    // After the swap, the edit made on old row 0 is read at row 1.
    model.reorderRows({1, 0});
    QCOMPARE(model.text(0, 0), QStringLiteral("a"));
    QCOMPARE(model.text(1, 2), QStringLiteral("y"));
    model.setColumnCount(2);
    model.setColumnCount(3);
    QCOMPARE(model.text(1, 2), QString());
    ui::PackedRows more;
    more.append(QStringList{"c", "1"});
    // The packed rows are moved in and added after the existing ones.
    model.appendRows(std::move(more));
    QCOMPARE(model.text(2, 0), QStringLiteral("c"));
}

void PackedRowsTest::editsRewriteARowInPlaceAsOneChange()
{
    ui::GridModel model;
    model.setColumnCount(4);
    ui::PackedRows rows;
    for (int i = 0; i < 20000; ++i)
        rows.append(QStringList{QString::number(i), QStringLiteral("client %1").arg(i), "Acme", "CTO"});
    model.resetRows(std::move(rows));
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Two cells of one row written together give one dataChanged that spans columns 1 to 3.
    model.setTexts(7, {{1, QStringLiteral("Zoë")}, {3, QStringLiteral("\uFEFFCEO")}});
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().at(0).toModelIndex(), model.index(7, 1));
    QCOMPARE(changes.first().at(1).toModelIndex(), model.index(7, 3));
    QCOMPARE(model.text(7, 3), QStringLiteral("\uFEFFCEO"));
    QCOMPARE(model.text(7, 2), QStringLiteral("Acme"));
    model.setTexts(7, {{2, QStringLiteral("Acme")}});
    // A write that leaves the text unchanged sends no signal.
    QCOMPARE(changes.size(), 1); // the same text again is no change

    // Typing into a client's box rewrites its row at every key: memory stays bounded.
    ui::PackedRows packed;
    for (int i = 0; i < 20000; ++i)
        packed.append(QStringList{QString::number(i), QStringLiteral("client %1").arg(i), "Acme", "CTO"});
    // This is the baseline after 20000 rows; the loop then rewrites column 1 of the first 50 rows
    // 2000 times each, alternating long and short texts.
    const std::size_t before = packed.memoryUsed();
    QString typed;
    for (int i = 0; i < 100000; ++i) {
        typed = i % 2 ? QStringLiteral("short") : QStringLiteral("a much longer name %1").arg(i);
        packed.setCell(i % 50, 1, typed);
    }
    // Growth must stay under 1536 * 1024 = 1572864 bytes, and the failure message prints the
    // growth measured.
    QVERIFY2(packed.memoryUsed() < before + 1536 * 1024, qPrintable(QString::number(packed.memoryUsed() - before)));
    // The last write had i = 99999, which is odd, so row 99999 % 50 = 49 holds "short".
    QCOMPARE(packed.cell(99999 % 50, 1), typed);
    // Row 51 lies outside the rewritten rows and keeps its original text.
    QCOMPARE(packed.cell(51, 1), QStringLiteral("client 51"));
    QCOMPARE(packed.cell(19999, 3), QStringLiteral("CTO"));
}

void PackedRowsTest::arrivingRowsAndRemovalKeepTheRowNumbers()
{
    ui::GridModel model;
    model.setColumnCount(2);
    // The model fills column 0 with each row's arrival number, counting from 1; the empty texts
    // given there are not shown.
    model.setRowNumberColumn(0);
    const auto batch = [](std::initializer_list<const char*> names) {
        ui::PackedRows rows;
        for (const char* name : names)
            rows.append(QStringList{QString(), QString::fromLatin1(name)});
        return rows;
    };
    model.appendRows(batch({"c", "a"}));
    model.appendRows(batch({"d", "b"}));
    const auto column = [&model](int col) {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.text(row, col);
        return texts;
    };
    QCOMPARE(column(1), (QStringList{"c", "a", "d", "b"}));
    QCOMPARE(column(0), (QStringList{"1", "2", "3", "4"}));

    // Sorted by name: a (2nd to arrive), b (4th), c (1st) and d (3rd), so the numbers read 2, 4,
    // 1, 3.
    model.reorderRows({1, 3, 0, 2}); // by name
    QCOMPARE(column(0), (QStringList{"2", "4", "1", "3"}));
    // A new arrival gets the next number, 5, after the reordered rows.
    model.appendRows(batch({"e"}));
    QCOMPARE(column(0), (QStringList{"2", "4", "1", "3", "5"}));

    // Removing a row of a reordered grid puts the rest back in arrival order, as a
    // fresh load would show them, in one change.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Row 2 in the displayed order is "c".
    model.removeRowInArrivalOrder(2); // "c"
    QCOMPARE(resets.size(), 1);
    QCOMPARE(column(1), (QStringList{"a", "d", "b", "e"}));
    QCOMPARE(column(0), (QStringList{"1", "2", "3", "4"}));
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    // The rows are now in arrival order, so removing the first one gives a single rowsRemoved and
    // renumbers the rest from 1.
    model.removeRowInArrivalOrder(0);
    QCOMPARE(removals.size(), 1);
    QCOMPARE(column(1), (QStringList{"d", "b", "e"}));
    QCOMPARE(column(0), (QStringList{"1", "2", "3"}));
}

void PackedRowsTest::batchesHandedOverKeepEveryCell()
{
    // Rows packed on one side and handed over in batches, the block being filled
    // staying behind until the last hand-over.
    ui::PackedRows packing;
    ui::PackedRows received;
    int next = 0;
    // The batch sizes include a single row and an empty batch; next counts every row appended so
    // far.
    for (int batch : {1, 7, 300, 5000, 0, 20000}) {
        for (int i = 0; i < batch; ++i, ++next)
            packing.append(QStringList{QString::number(next), QString(next % 97, u'é')});
        // Every hand-over leaves packing with zero rows, and later appends keep going into it.
        received.append(packing.takeRowsKeepingOpenBlock());
        QCOMPARE(packing.size(), 0);
    }
    // Edited between hand-overs to show that the received rows can be changed while more rows are
    // still to arrive.
    received.setCell(3, 1, QStringLiteral("edited while more rows arrive"));
    packing.append(QStringList{QStringLiteral("last")});
    received.append(std::move(packing));
    // squeeze must keep every cell, which the loop below checks row by row.
    received.squeeze();
    QCOMPARE(received.size(), next + 1);
    for (int row = 0; row < next; ++row) {
        QCOMPARE(received.cell(row, 0), QString::number(row));
        if (row != 3)
            QCOMPARE(received.cell(row, 1), QString(row % 97, u'é'));
    }
    QCOMPARE(received.cell(3, 1), QStringLiteral("edited while more rows arrive"));
    QCOMPARE(received.cell(next, 0), QStringLiteral("last"));
}

void PackedRowsTest::rowsMoveToTheirPlaces_data()
{
    QTest::addColumn<std::vector<int>>("places");
    QTest::newRow("no rows") << std::vector<int>{};
    QTest::newRow("every row in its place") << std::vector<int>{0, 1, 2, 3};
    // Each entry gives the new position of that row: row 0 goes to 1 and row 4 goes to 0, a single
    // cycle.
    QTest::newRow("one cycle through every row") << std::vector<int>{1, 2, 3, 4, 0};
    QTest::newRow("two cycles and rows that stay") << std::vector<int>{2, 1, 0, 5, 4, 6, 3};
    QTest::newRow("reversed") << std::vector<int>{5, 4, 3, 2, 1, 0};
}

void PackedRowsTest::rowsMoveToTheirPlaces()
{
    QFETCH(std::vector<int>, places);
    ui::PackedRows rows;
    for (std::size_t row = 0; row < places.size(); ++row)
        rows.append(QStringList{QString::number(row), QStringLiteral("client %1").arg(row)});
    const std::vector<int> wanted = places;
    // moveRows rewrites places; afterwards every entry equals its own index, as the loop checks.
    rows.moveRows(places);
    for (std::size_t row = 0; row < wanted.size(); ++row) {
        QCOMPARE(rows.cell(wanted[row], 0), QString::number(row));
        QCOMPARE(rows.cell(wanted[row], 1), QStringLiteral("client %1").arg(row));
        QCOMPARE(places[row], static_cast<int>(row));
    }
    // Asking ahead for rows that are not there is harmless.
    rows.prefetch(-1);
    rows.prefetch(rows.size());
}

QTEST_GUILESS_MAIN(PackedRowsTest)
#include "test_packed_rows.moc"
