/*
 * Runs ui::LongWork::run on the test's own thread while a Watcher's 20 ms timer inspects the
 * top-level widgets. The timer fires only if run keeps the thread's event loop going, so the tests
 * depend on that. The dialog is found by its object name "dlgProgress" and its Cancel button by
 * "cmdCancel". The database cases open a data::ConnectionScope inside the work. They then check
 * through TestDatabase which changes survived a cancel or a failure.
 */
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "support/TestDatabase.h"
#include "ui/LongWork.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

// Long work runs off the window's thread under a progress dialog: when the dialog
// shows, what Cancel does, what reaches the caller, and that the window goes on.

namespace {

using namespace std::chrono_literals;

// Returns null while no progress dialog is visible, so callers can poll it on every tick.
QProgressDialog* shownDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("dlgProgress") && window->isVisible())
            return static_cast<QProgressDialog*>(window);
    return nullptr;
}

// Runs on the window's thread every few milliseconds while the work runs elsewhere.
class Watcher {
public:
    // `look` receives the milliseconds since construction, which is measured from before run
    // starts. The timer stops when the Watcher is destroyed at the end of the test's scope.
    explicit Watcher(std::function<void(qint64 elapsedMs)> look)
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this, look] { look(m_clock.elapsed()); });
        m_timer.start(20);
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// Does nothing when no dialog is showing or it has no such button.
void clickCancel()
{
    if (QProgressDialog* dialog = shownDialog())
        if (auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel")))
            cancel->click();
}

bool onPostgres()
{
    return TestDatabase::onPostgreSql();
}

} // namespace

class LongWorkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prepareWidgetTests(); }
    void dialogShowsOnlyAfterHalfASecond_data();
    void dialogShowsOnlyAfterHalfASecond();
    void windowGoesOnButTakesNoInput();
    void failureReachesTheCaller();
    void cancelStopsTheWorkAndItsTransactionIsUndone();
    void workUsesAConnectionOfItsOwn();
    void cancelGivesUpAtOnceOnAWaitingStatement();
};

void LongWorkTest::dialogShowsOnlyAfterHalfASecond_data()
{
    QTest::addColumn<int>("workMs");
    QTest::addColumn<bool>("shown");
    // The 150 ms of work ends before the dialog may appear, and the 1200 ms of work runs well past
    // that point.
    QTest::newRow("quick work") << 150 << false;
    QTest::newRow("slow work") << 1200 << true;
}

void LongWorkTest::dialogShowsOnlyAfterHalfASecond()
{
    QFETCH(int, workMs);
    QFETCH(bool, shown);
    qint64 firstSeen = -1;
    QString label;
    const Watcher watcher([&](qint64 elapsed) {
        if (firstSeen < 0 && shownDialog()) {
            firstSeen = elapsed;
            label = shownDialog()->labelText();
        }
    });
    ui::LongWork work(nullptr, QStringLiteral("Exporting"), ui::LongWork::Cancellable);
    const int result = work.run([workMs](ui::WorkReport& report) {
        // Progress is counted in the same units as the loop. For example, workMs 150 reports 0,
        // 10, … 140 out of 150.
        report.setTotal(workMs);
        for (int done = 0; done < workMs; done += 10) {
            std::this_thread::sleep_for(10ms);
            report.advanceTo(done);
        }
        return 42;
    });
    QCOMPARE(result, 42);
    QCOMPARE(firstSeen >= 0, shown);
    if (shown) {
        // Allows 20 ms (one watcher interval) of timing slack before kShowAfterMs.
        QVERIFY2(firstSeen >= ui::LongWork::kShowAfterMs - 20, qPrintable(QString::number(firstSeen)));
        QCOMPARE(label, QStringLiteral("Exporting"));
    }
    // Once run returns, the dialog is gone, and a run that was never cancelled reports so.
    QVERIFY(!shownDialog());
    QVERIFY(!work.wasCancelled());
}

void LongWorkTest::windowGoesOnButTakesNoInput()
{
    QPushButton window(QStringLiteral("Search"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    connect(&window, &QPushButton::clicked, [&clicks] { ++clicks; });
    int ticks = 0;
    bool clicked = false;
    const Watcher watcher([&](qint64 elapsed) {
        ++ticks;
        // The first tick after 100 ms sends a click and a Space key while the work is still
        // running. clicks staying at 0 shows that this input is refused.
        if (!clicked && elapsed > 100) {
            clicked = true;
            QTest::mouseClick(&window, Qt::LeftButton);
            QTest::keyClick(&window, Qt::Key_Space);
        }
    });
    ui::LongWork work(&window, QStringLiteral("Saving"), ui::LongWork::NotCancellable);
    work.run([](ui::WorkReport&) { std::this_thread::sleep_for(700ms); });
    // In 700 ms at 20 ms per tick, at least 10 ticks show that the window's thread kept handling
    // events.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY(clicked);
    QCOMPARE(clicks, 0);
    // Afterwards the window takes input again.
    QTest::mouseClick(&window, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

void LongWorkTest::failureReachesTheCaller()
{
    ui::LongWork work(nullptr, QStringLiteral("Backing up"), ui::LongWork::Cancellable);
    try {
        // The exception thrown by the work arrives on the caller's side of run with its type and
        // message.
        work.run([](ui::WorkReport&) -> int { throw data::DbError(QStringLiteral("disk full")); });
        QFAIL("the failure was lost");
    } catch (const data::DbError& error) {
        QCOMPARE(error.message(), QStringLiteral("disk full"));
    }
}

void LongWorkTest::cancelStopsTheWorkAndItsTransactionIsUndone()
{
    TestDatabase db;
    db.addClient(QStringLiteral("Ann"), QStringLiteral("Acme"));
    // Cancel is clicked 200 ms after the dialog is due to appear, so the button exists by then.
    const Watcher watcher([](qint64 elapsed) {
        if (elapsed > ui::LongWork::kShowAfterMs + 200)
            clickCancel();
    });
    ui::LongWork work(nullptr, QStringLiteral("Importing"), ui::LongWork::Cancellable);
    const int added = work.run([](ui::WorkReport& report) {
        data::ConnectionScope connection;
        data::Transaction transaction;
        int rows = 0;
        // Promised: everything or nothing; on Cancel the transaction is left unfinished.
        while (!report.cancelled()) {
            // Each round renames the one client. The count of 'Acme' staying at 1 shows that none
            // of the rounds was kept.
            data::execute(QStringLiteral("update ClientDetails set Company = ? where ClientID > 0"),
                          {QStringLiteral("Acme %1").arg(++rows)});
            std::this_thread::sleep_for(5ms);
        }
        return rows;
    });
    QVERIFY(work.wasCancelled());
    // run still returns the work's result after a cancel. A positive count shows that the loop ran
    // and then stopped.
    QVERIFY(added > 0);
    QCOMPARE(db.count(QStringLiteral("select count(*) from ClientDetails where Company = 'Acme'")), qint64(1));
}

void LongWorkTest::workUsesAConnectionOfItsOwn()
{
    TestDatabase db;
    // Identifies the current connection by the thread's connection name and, on PostgreSQL, by the
    // server process id. On SQLite the session part stays empty.
    const auto whoAmI = [] {
        const QString session =
            onPostgres() ? QString::number(data::count(QStringLiteral("select pg_backend_pid()"))) : QString();
        return data::threadConnectionName() + u'/' + session;
    };
    // The window keeps its own connection open all along.
    data::ConnectionScope windowConnection;
    const QString window = whoAmI();
    ui::LongWork work(nullptr, QStringLiteral("Importing"), ui::LongWork::Cancellable);
    const QString worker = work.run([&](ui::WorkReport&) {
        data::ConnectionScope connection;
        data::runTransaction(
            [] { data::execute(QStringLiteral("update ClientDetails set Company = 'W' where 1 = 0")); });
        return whoAmI();
    });
    // The worker's connection differs from the window's, and afterwards the window's connection is
    // still open and unchanged.
    QVERIFY2(worker != window, qPrintable(worker + u' ' + window));
    QVERIFY(data::isConnectionOpen());
    QCOMPARE(whoAmI(), window);
}

void LongWorkTest::cancelGivesUpAtOnceOnAWaitingStatement()
{
    if (!onPostgres())
        QSKIP("a statement waits for the server only on PostgreSQL");
    TestDatabase db;
    db.addClient(QStringLiteral("Ann"), QStringLiteral("Acme"));
    const Watcher watcher([](qint64 elapsed) {
        if (elapsed > ui::LongWork::kShowAfterMs + 200)
            clickCancel();
    });
    QElapsedTimer clock;
    clock.start();
    // pg_sleep(20) would hold the statement for 20 seconds. Finishing in under 3000 ms, with
    // DbError thrown and no 'Saved' row left, shows that CancellableAtOnce ends the waiting
    // statement and its transaction is undone.
    ui::LongWork work(nullptr, QStringLiteral("Saving"), ui::LongWork::CancellableAtOnce);
    QVERIFY_THROWS_EXCEPTION(data::DbError, work.run([](ui::WorkReport&) {
        data::ConnectionScope connection;
        data::runTransaction([] {
            data::execute(QStringLiteral("update ClientDetails set Company = 'Saved'"));
            data::count(QStringLiteral("select count(*) from pg_sleep(20)"));
        });
    }));
    QVERIFY(work.wasCancelled());
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(db.count(QStringLiteral("select count(*) from ClientDetails where Company = 'Saved'")), qint64(0));
}

QTEST_MAIN(LongWorkTest)
#include "test_progress.moc"
