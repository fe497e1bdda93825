#include "ui/Progress.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

class ProgressTest : public QObject {
    Q_OBJECT
private slots:
    void busyCursorForTheWorksLifetime();
    void quickWorkShowsNoDialog();
    void slowWorkShowsTheDialogAndCancelStopsIt_data();
    void slowWorkShowsTheDialogAndCancelStopsIt();
};

void ProgressTest::busyCursorForTheWorksLifetime()
{
    QVERIFY(!QApplication::overrideCursor());
    {
        ui::Progress progress(nullptr, QStringLiteral("Reading"), 10, ui::Progress::NotCancellable);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(!QApplication::overrideCursor());
}

void ProgressTest::quickWorkShowsNoDialog()
{
    ui::Progress progress(nullptr, QStringLiteral("Reading"), 1000, ui::Progress::Cancellable);
    for (int done = 1; done <= 1000; ++done)
        QVERIFY(progress.advanceTo(done));
    QVERIFY(!progress.dialog()->isVisible());
}

void ProgressTest::slowWorkShowsTheDialogAndCancelStopsIt_data()
{
    QTest::addColumn<qint64>("total");
    QTest::newRow("known amount") << qint64(100);
    QTest::newRow("unknown amount") << qint64(0);
    QTest::newRow("more than an int counts") << qint64(10'000'000'000);
}

void ProgressTest::slowWorkShowsTheDialogAndCancelStopsIt()
{
    QFETCH(qint64, total);
    ui::Progress progress(nullptr, QStringLiteral("Exporting"), total, ui::Progress::Cancellable);
    QVERIFY(progress.advanceTo(total / 100));
    // Past the half second, the next report brings the dialog up.
    QTest::qWait(ui::Progress::kShowAfterMs + 200);
    QTRY_VERIFY(progress.advanceTo(total / 50) && progress.dialog()->isVisible());
    QCOMPARE(progress.dialog()->labelText(), QStringLiteral("Exporting"));

    auto* cancel = progress.dialog()->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    QVERIFY(!progress.advanceTo(total / 10));
    QVERIFY(progress.wasCancelled());
}

QTEST_MAIN(ProgressTest)
#include "test_progress.moc"
