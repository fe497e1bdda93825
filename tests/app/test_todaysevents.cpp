/*
 * Tests the today's schedule screen, which lists the follow-ups dated on the current day, numbered
 * from 1, under a header row, with their count in a label. The clock is pinned to 8:00 on 12 March
 * 2007 and each test gets a new database. Dates around that day show which rows are left out.
 * addFollowUp creates one client per call and then sets its follow-up date, time and phone, any of
 * which may be null. View Details hides the screen and opens the results screen with today's
 * follow-up filter. Exit only hides the screen.
 */
#include "app/ScreenCatalog.h"
#include "app/frmTodaysevents.h"
#include "core/Clock.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Sql.h"
#include "data/followups/FollowUpRows.h"
#include "search/ResultsGrid.h"
#include "search/frmResults.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/Screens.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Every test opens and inspects this screen through ui::Screens.
constexpr ui::Screen kScreen = ui::Screen::TodaysEvents;

} // namespace

class TodaysEventsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dayWithoutFollowUps();
    void listsTodaysFollowUpsNumbered();
    void viewDetailsShowsAllOfTodayInTheResults();
    void closeHidesTheScreen();

private:
    app::frmTodaysevents* openScreen();
    void addFollowUp(const QString& name, const QVariant& on, const QVariant& time, qint16 status,
                     const QVariant& phone);

    // Built in init and destroyed in cleanup, so no client carries over between tests.
    std::unique_ptr<TestDatabase> m_db;
};

void TodaysEventsTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
}

void TodaysEventsTest::init()
{
    // Makes today 12 March 2007, against which the follow-up dates below count as yesterday, today
    // or tomorrow; cleanup undoes it.
    core::Clock::setFixed(QDateTime(QDate(2007, 3, 12), QTime(8, 0)));
    m_db = std::make_unique<TestDatabase>();
}

void TodaysEventsTest::cleanup()
{
    ui::Screens::closeAll();
    m_db.reset();
    core::Clock::reset();
}

app::frmTodaysevents* TodaysEventsTest::openScreen()
{
    // Exit only hides the screen, so an instance may still be open; closing it first means the
    // screen shown below is not left over from an earlier open.
    ui::Screens::close(kScreen);
    ui::Screens::showModal(kScreen);
    return ui::Screens::find<app::frmTodaysevents>(kScreen);
}

void TodaysEventsTest::addFollowUp(const QString& name, const QVariant& on, const QVariant& time, qint16 status,
                                   const QVariant& phone)
{
    // The client is created with the given status, and the update then fills the follow-up fields;
    // null QVariants are stored as NULL.
    const qint64 id = m_db->addClient(name, name + QStringLiteral(" Ltd"), status);
    m_db->execute(QStringLiteral("update ClientDetails set FollowUpOn=?, FollowUpTime=?, Phone=? where ClientID=?"),
                  {on, time, phone, id});
}

void TodaysEventsTest::dayWithoutFollowUps()
{
    addFollowUp(QStringLiteral("Yesterday"), QStringLiteral("2007-03-11"), QStringLiteral("09:00:00"), 1,
                QStringLiteral("1"));
    app::frmTodaysevents* screen = openScreen();
    QVERIFY(screen);
    QVERIFY(screen->isVisible());
    QCOMPARE(screen->windowTitle(), QStringLiteral("Today's Schedule"));
    // Only the header row is present, because the single follow-up is dated yesterday, and the
    // count reads 0.
    QCOMPARE(screen->flxgrdFollowup()->rows(), 1);
    QCOMPARE(screen->lblcount()->text(), QStringLiteral("0"));
    const QStringList headers{QStringLiteral("Sl.no"),   QStringLiteral("Time"),   QStringLiteral("Client Name"),
                              QStringLiteral("Company"), QStringLiteral("Status"), QStringLiteral("Phone")};
    for (int col = 0; col < headers.size(); ++col)
        QCOMPARE(screen->flxgrdFollowup()->textMatrix(0, col), headers[col]);
}

void TodaysEventsTest::listsTodaysFollowUpsNumbered()
{
    // A null QVariant of type QString, stored as NULL for a missing time or phone.
    const QVariant none = QVariant(QMetaType::fromType<QString>());
    addFollowUp(QStringLiteral("Early"), QStringLiteral("2007-03-12"), QStringLiteral("09:05:00"), 2,
                QStringLiteral("080 555"));
    addFollowUp(QStringLiteral("Tomorrow"), QStringLiteral("2007-03-13"), QStringLiteral("09:05:00"), 1, none);
    addFollowUp(QStringLiteral("Afternoon"), QStringLiteral("2007-03-12"), QStringLiteral("15:07:00"), 1, none);
    addFollowUp(QStringLiteral("Yesterday"), QStringLiteral("2007-03-11"), QStringLiteral("09:05:00"), 1, none);
    addFollowUp(QStringLiteral("No status"), QStringLiteral("2007-03-12"), none, 999, none);

    app::frmTodaysevents* screen = openScreen();
    const ui::Grid* grid = screen->flxgrdFollowup();
    // There are 4 grid rows: the header plus the three clients dated 12 March, so Tomorrow and
    // Yesterday are left out. Times come back on a 12-hour clock, for example 15:07:00 becomes
    // "03:07 PM". Status 999 matches no status name, and a NULL time or phone shows as an empty
    // cell.
    QCOMPARE(grid->rows(), 4);
    QCOMPARE(screen->lblcount()->text(), QStringLiteral("3"));
    const QList<QStringList> expected{
        {QStringLiteral("1"), QStringLiteral("09:05 AM"), QStringLiteral("Early"), QStringLiteral("Early Ltd"),
         QStringLiteral("Contacted"), QStringLiteral("080 555")},
        {QStringLiteral("2"), QStringLiteral("03:07 PM"), QStringLiteral("Afternoon"), QStringLiteral("Afternoon Ltd"),
         QStringLiteral("New Lead"), QString()},
        {QStringLiteral("3"), QString(), QStringLiteral("No status"), QStringLiteral("No status Ltd"), QString(),
         QString()},
    };
    for (int row = 1; row <= expected.size(); ++row) {
        for (int col = 0; col < 6; ++col)
            QCOMPARE(grid->textMatrix(row, col), expected[row - 1][col]);
    }
}

void TodaysEventsTest::viewDetailsShowsAllOfTodayInTheResults()
{
    addFollowUp(QStringLiteral("Early"), QStringLiteral("2007-03-12"), QStringLiteral("09:05:00"), 2, QString());
    addFollowUp(QStringLiteral("Late"), QStringLiteral("2007-03-12"), QStringLiteral("17:00:00"), 2, QString());
    addFollowUp(QStringLiteral("Tomorrow"), QStringLiteral("2007-03-13"), QStringLiteral("09:05:00"), 2, QString());
    app::frmTodaysevents* screen = openScreen();
    // No row is selected: the results still get every follow-up of today.
    QTest::mouseClick(screen->cmdViewDetails(), Qt::LeftButton);

    // The screen hides itself, and results lists the two clients dated today, Early and Late;
    // Tomorrow is excluded.
    QVERIFY(!screen->isVisible());
    auto* results = ui::Screens::find<search::frmResults>(ui::Screen::Results);
    QVERIFY(results);
    QCOMPARE(results->lblSearchresults()->text(), QStringLiteral("2 Results Found"));
    QCOMPARE(results->grid()->textMatrix(1, search::ResultColumn::ClientName), QStringLiteral("Early"));
    QCOMPARE(results->grid()->textMatrix(2, search::ResultColumn::ClientName), QStringLiteral("Late"));
    // The results keep the same filter that followUpFilter builds for today's date.
    QVERIFY(results->filter() == data::followUpFilter(core::Clock::today()));
}

void TodaysEventsTest::closeHidesTheScreen()
{
    app::frmTodaysevents* screen = openScreen();
    QTest::mouseClick(screen->cmdExit(), Qt::LeftButton);
    QVERIFY(!screen->isVisible());
    QVERIFY(ui::Screens::isOpen(kScreen)); // hidden, not closed
    // Exit opens nothing else.
    QVERIFY(!ui::Screens::isOpen(ui::Screen::Results));
}

QTEST_MAIN(TodaysEventsTest)
#include "test_todaysevents.moc"
