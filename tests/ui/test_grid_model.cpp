/*
 * Drives ui::GridModel while a QAbstractItemModelTester watches it, so every resize, refill,
 * reorder and edit is also checked against Qt's model rules. Each test fills the model through
 * resetRows or setDataRowCount. It then reads the model back through text, header, rowNote and
 * index data, and counts dataChanged and headerDataChanged with signal spies. init and cleanup
 * build and destroy a fresh model and tester around each test.
 */
#include "ui/GridModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// Views trust a model to announce every change in the way the model rules require; the
// tester checks those rules after each change and fails the test at the first break.
class GridModelTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void resizingAndRefillingKeepTheModelRules();
    void reorderCarriesPersistentIndexesWithTheirRows();
    void changedCellsAndHeadersAreAnnouncedAndStrayOnesIgnored();
    void rowNotesGoWithTheirRowsButAreNoColumn();

private:
    ui::GridModel* m_model = nullptr;
    QAbstractItemModelTester* m_tester = nullptr;
};

void GridModelTest::init()
{
    // Parented to the test object but deleted in cleanup, so no rows, columns or headers carry
    // over from one test to the next.
    m_model = new ui::GridModel(this);
    m_tester = new QAbstractItemModelTester(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest, this);
}

void GridModelTest::cleanup()
{
    // The tester goes first so that it never outlives the model it watches.
    delete m_tester;
    delete m_model;
}

namespace {

// Reads one row across columnCount, so the list always has exactly as many entries as the model
// has columns, whatever the row was given.
QStringList rowTexts(const ui::GridModel& model, int row)
{
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column)
        texts << model.text(row, column);
    return texts;
}

} // namespace

void GridModelTest::resizingAndRefillingKeepTheModelRules()
{
    m_model->setColumnCount(3);
    m_model->setHeader(1, QStringLiteral("Name"));
    // The second row has four texts for three columns; the fourth is dropped, as text(1, 3)
    // returning empty shows.
    m_model->resetRows({QStringList{"1", "Asha", "Acme"}, QStringList{"2", "Bob", "Beta", "beyond the columns"}});
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(rowTexts(*m_model, 1), (QStringList{"2", "Bob", "Beta"}));
    QCOMPARE(m_model->text(1, 3), QString());

    // Growing adds blank rows and shrinking drops rows from the end; a negative count leaves zero
    // rows.
    m_model->setDataRowCount(4);
    QCOMPARE(rowTexts(*m_model, 3), (QStringList{"", "", ""}));
    m_model->setDataRowCount(1);
    QCOMPARE(m_model->rowCount(), 1);
    m_model->setDataRowCount(-1);
    QCOMPARE(m_model->rowCount(), 0);

    ui::PackedRows packed;
    packed.append(QStringList{"3", "Chen", "Corp"});
    m_model->resetRows(std::move(packed));
    m_model->setColumnCount(2);
    m_model->setColumnCount(3);
    // A column dropped and added again comes back empty.
    QCOMPARE(rowTexts(*m_model, 0), (QStringList{"3", "Chen", ""}));
    // The header set before the first resetRows survives the refill and the column change.
    QCOMPARE(m_model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
}

void GridModelTest::reorderCarriesPersistentIndexesWithTheirRows()
{
    m_model->setColumnCount(2);
    m_model->resetRows({QStringList{"a", "0"}, QStringList{"b", "1"}, QStringList{"c", "2"}});
    // A persistent index on row 0 should follow its row through the reorder.
    const QPersistentModelIndex selected = m_model->index(0, 1);

    // Each entry names the old row placed at that position: new row 0 is old row 2 ("c"), so old
    // row 0 ("a") moves to row 1.
    m_model->reorderRows({2, 0, 1});
    QCOMPARE(rowTexts(*m_model, 0), (QStringList{"c", "2"}));
    QCOMPARE(selected.row(), 1);
    QCOMPARE(selected.data().toString(), QStringLiteral("0"));

    // An order that does not cover every row is refused rather than losing rows.
    m_model->reorderRows({0, 1});
    // Only the first row is checked against the rows as they stood before the refused order; the
    // count shows that no row was lost.
    QCOMPARE(rowTexts(*m_model, 0), (QStringList{"c", "2"}));
    QCOMPARE(m_model->rowCount(), 3);
}

void GridModelTest::changedCellsAndHeadersAreAnnouncedAndStrayOnesIgnored()
{
    m_model->setColumnCount(2);
    m_model->setDataRowCount(2);
    QSignalSpy cells(m_model, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(m_model, &QAbstractItemModel::headerDataChanged);

    // One dataChanged is expected, and its top-left index is the edited cell.
    m_model->setText(1, 1, QStringLiteral("x"));
    QCOMPARE(cells.size(), 1);
    QCOMPARE(cells.first().at(0).toModelIndex(), m_model->index(1, 1));
    m_model->setHeader(0, QStringLiteral("Id"));
    // Setting the same header text again emits nothing, so the two calls give one signal.
    m_model->setHeader(0, QStringLiteral("Id"));
    QCOMPARE(headers.size(), 1);

    // Each pair lies one step past an edge of the 2x2 model; the write is ignored and the read
    // gives an empty string.
    for (const auto& [row, column] : {std::pair{-1, 0}, std::pair{2, 0}, std::pair{0, -1}, std::pair{0, 2}}) {
        m_model->setText(row, column, QStringLiteral("stray"));
        QCOMPARE(m_model->text(row, column), QString());
    }
    m_model->setHeader(-1, QStringLiteral("stray"));
    m_model->setHeader(2, QStringLiteral("stray"));
    QCOMPARE(cells.size(), 1);
    QCOMPARE(headers.size(), 1);
    QCOMPARE(m_model->header(2), QString());
}

void GridModelTest::rowNotesGoWithTheirRowsButAreNoColumn()
{
    m_model->setColumnCount(2);
    // One note slot per row: the text that follows the two columns becomes note 0, and a row
    // without it has an empty note.
    m_model->setRowNoteCount(1);
    // Rows arrive with their note after the columns.
    m_model->resetRows({QStringList{"a", "Asha", "7"}, QStringList{"b", "Bob", "3"}, QStringList{"c", "Chen"}});
    QCOMPARE(m_model->columnCount(), 2);
    QCOMPARE(m_model->rowNote(0, 0), QStringLiteral("7"));
    QCOMPARE(m_model->rowNote(2, 0), QString());
    // The note can also be read through a cell's data under RowNoteRole; the next role up holds
    // nothing.
    QCOMPARE(m_model->index(1, 1).data(ui::GridModel::RowNoteRole).toString(), QStringLiteral("3"));
    QVERIFY(!m_model->index(1, 1).data(ui::GridModel::RowNoteRole + 1).isValid());

    // A sort carries them along.
    m_model->reorderRows({1, 2, 0});
    QCOMPARE(m_model->rowNote(0, 0), QStringLiteral("3"));
    QCOMPARE(m_model->rowNote(2, 0), QStringLiteral("7"));

    // Written alone (no cell changes) or among a row's cells.
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    // setRowNote changes no visible cell, so no dataChanged is sent.
    m_model->setRowNote(1, 0, QStringLiteral("4"));
    QCOMPARE(m_model->rowNote(1, 0), QStringLiteral("4"));
    QCOMPARE(changed.count(), 0);
    // With two columns, column index 2 addresses note 0; the single dataChanged ends at column 1,
    // the last visible cell written.
    m_model->setTexts(0, {{1, QStringLiteral("Bobby")}, {2, QStringLiteral("5")}});
    QCOMPARE(m_model->rowNote(0, 0), QStringLiteral("5"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), m_model->index(0, 1));
    // Only the note changes here, and column 3 lies beyond the one note, so the count stays at
    // one.
    m_model->setTexts(0, {{2, QStringLiteral("6")}, {3, QStringLiteral("beyond the notes")}});
    QCOMPARE(m_model->rowNote(0, 0), QStringLiteral("6"));
    QCOMPARE(changed.count(), 1);

    // A new column does not take a note's place as its cell.
    m_model->setColumnCount(3);
    // The third column of row 0 stays empty even though the row's note sits just past the old two
    // columns.
    QCOMPARE(rowTexts(*m_model, 0), (QStringList{"b", "Bobby", ""}));
}

QTEST_GUILESS_MAIN(GridModelTest)
#include "test_grid_model.moc"
