/*
 * Tests the pipeline screen's two bar charts against a small seeded database. One chart has a bar
 * per status holding its client count; the other has a bar per day over four weeks holding the
 * follow-ups due that day. init pins the clock to a fixed morning and adds seven clients whose
 * statuses and follow-up days fall on both sides of the charted range. cleanup closes every
 * screen, drops the database and then releases the clock. The tests open the screen through the
 * screen registry and check that a bar click, or its keyboard equivalent, opens the results screen
 * with the matching filter. Other tests cover picture export, Escape, and whether counts can be
 * read above their bars.
 */
#include "app/ScreenCatalog.h"
#include "core/Clock.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "data/followups/FollowUpRows.h"
#include "data/followups/PipelineFigures.h"
#include "data/lists/StatusTable.h"
#include "search/frmPipeline.h"
#include "search/frmResults.h"
#include "support/TestDatabase.h"
#include "ui/Screens.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

constexpr ui::Screen kScreen = ui::Screen::Pipeline;
// The day the fixed clock reports. Every seeded follow-up day is placed relative to it.
const QDate kToday(2007, 3, 12);

// Reads the first bar set only, and returns an empty list when the series has no set.
QList<qreal> barValues(const QBarSeries* series)
{
    QList<qreal> values;
    const QBarSet* set = series->barSets().value(0);
    for (int i = 0; set && i < set->count(); ++i)
        values << set->at(i);
    return values;
}

} // namespace

class PipelineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void statusBarsEqualTheStatusCounts();
    void followUpBarsCoverFourWeeksFromToday();
    void barOpensResultsWithItsClients_data();
    void barOpensResultsWithItsClients();
    void exportsPngAndSvg_data();
    void exportsPngAndSvg();
    void escapeCloses();
    void countsAreReadableAboveTheirBars();

private:
    search::frmPipeline* openScreen();
    qint64 addClient(const QString& name, qint16 status, const QVariant& followUpOn);

    std::unique_ptr<TestDatabase> m_db;
};

void PipelineTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
}

void PipelineTest::init()
{
    // The clock is fixed before any client is added, so the follow-up chart starts on the same day
    // in every run.
    core::Clock::setFixed(QDateTime(kToday, QTime(8, 0)));
    m_db = std::make_unique<TestDatabase>();
    // A null QVariant that still carries the string type; it is bound as NULL for the last
    // client's follow-up day.
    const QVariant none = QVariant(QMetaType::fromType<QString>());
    addClient(QStringLiteral("Ann"), 1, QStringLiteral("2007-03-12"));
    addClient(QStringLiteral("Bob"), 1, QStringLiteral("2007-03-14"));
    addClient(QStringLiteral("Cid"), 2, QStringLiteral("2007-03-14"));
    addClient(QStringLiteral("Dee"), 3, QStringLiteral("2007-03-11")); // yesterday: not charted
    addClient(QStringLiteral("Eve"), 3, QStringLiteral("2007-04-09")); // 28 days on: beyond the chart
    addClient(QStringLiteral("Fay"), 3, QStringLiteral("2007-04-08")); // the last charted day
    addClient(QStringLiteral("Gus"), 999, none);                       // a status without a row
}

void PipelineTest::cleanup()
{
    ui::Screens::closeAll();
    // Screens close before their database goes away, and the clock is released last.
    m_db.reset();
    core::Clock::reset();
}

qint64 PipelineTest::addClient(const QString& name, qint16 status, const QVariant& followUpOn)
{
    // The client is added with a company name built from its name. Its follow-up day is then set
    // in a separate update, so that value can be NULL as well as a date string.
    const qint64 id = m_db->addClient(name, name + QStringLiteral(" Ltd"), status);
    m_db->execute(QStringLiteral("update ClientDetails set FollowUpOn = ? where ClientID = ?"), {followUpOn, id});
    return id;
}

search::frmPipeline* PipelineTest::openScreen()
{
    // Returns null if the registry holds no pipeline screen, which the first test checks.
    ui::Screens::show(kScreen);
    return ui::Screens::find<search::frmPipeline>(kScreen);
}

void PipelineTest::statusBarsEqualTheStatusCounts()
{
    // The expected counts come from the same read the status chart is compared with, done in a
    // connection scope that ends before the screen opens.
    std::vector<data::StatusWithClients> counted;
    {
        data::ConnectionScope connection;
        counted = data::readStatusesWithClients(connection);
    }
    search::frmPipeline* screen = openScreen();
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), QStringLiteral("Pipeline"));

    const QList<qreal> values = barValues(screen->statusSeries());
    QCOMPARE(values.size(), static_cast<int>(counted.size()));
    QVERIFY(values.size() >= 3);
    for (std::size_t i = 0; i < counted.size(); ++i)
        QCOMPARE(values.at(static_cast<int>(i)), static_cast<qreal>(counted[i].clients));
    // Statuses 1, 2 and 3 hold two, one and three of the seeded clients, so the first three bars
    // read 2, 1, 3.
    QCOMPARE(values.mid(0, 3), (QList<qreal>{2, 1, 3}));
    // The keyboard's list names the same statuses with the same figures, in order.
    auto* choice = screen->findChild<QComboBox*>(QStringLiteral("cboStatus"));
    QCOMPARE(choice->count(), values.size());
    // Each keyboard entry is the status name followed by its count in brackets; two clients give "
    // (2)".
    QCOMPARE(choice->itemText(0), counted[0].name + QStringLiteral(" (2)"));
}

void PipelineTest::followUpBarsCoverFourWeeksFromToday()
{
    search::frmPipeline* screen = openScreen();
    const std::vector<data::FollowUpsOnDay>& days = screen->followUpDays();
    // Bar 0 is today and the last of the kFollowUpDays bars is day 27, so the chart spans days 0
    // to 27 inclusive.
    QCOMPARE(static_cast<int>(days.size()), search::frmPipeline::kFollowUpDays);
    QCOMPARE(days.front().day, kToday);
    QCOMPARE(days.back().day, kToday.addDays(27));

    // The follow-ups one day before today and 28 days after fall outside the chart, so only days
    // 0, 2 and 27 carry bars.
    QList<qreal> expected(search::frmPipeline::kFollowUpDays, 0);
    expected[0] = 1;  // Ann today
    expected[2] = 2;  // Bob and Cid
    expected[27] = 1; // Fay
    QCOMPARE(barValues(screen->followUpSeries()), expected);
}

void PipelineTest::barOpensResultsWithItsClients_data()
{
    QTest::addColumn<bool>("statusChart");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QStringList>("clients");
    QTest::newRow("first status") << true << 0 << QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")};
    QTest::newRow("third status") << true << 2
                                  << QStringList{QStringLiteral("Dee"), QStringLiteral("Eve"), QStringLiteral("Fay")};
    QTest::newRow("day after tomorrow") << false << 2 << QStringList{QStringLiteral("Bob"), QStringLiteral("Cid")};
    QTest::newRow("today") << false << 0 << QStringList{QStringLiteral("Ann")};
}

void PipelineTest::barOpensResultsWithItsClients()
{
    QFETCH(bool, statusChart);
    QFETCH(int, bar);
    QFETCH(QStringList, clients);
    search::frmPipeline* screen = openScreen();
    QBarSeries* series = statusChart ? screen->statusSeries() : screen->followUpSeries();
    // Emits the series' clicked signal for the chosen bar directly, with no mouse involved.
    emit series->clicked(bar, series->barSets().first());

    // The expected filter is built from what the clicked index stands for: the status id at that
    // index, or the day at that index.
    const data::SearchFilter expected = statusChart ? data::statusFilter(screen->statuses()[bar].id)
                                                    : data::followUpFilter(screen->followUpDays()[bar].day);
    auto* results = ui::Screens::find<search::frmResults>(ui::Screen::Results);
    QVERIFY(results);
    QCOMPARE(results->filter(), expected);
    QVERIFY(results->isVisible());
    // The label counts the clients behind that bar; the third status gives "3 Results Found".
    QCOMPARE(results->lblSearchresults()->text(), QStringLiteral("%1 Results Found").arg(clients.size()));

    // The keyboard's way to the same selection: choose the entry, press the button.
    ui::Screens::close(ui::Screen::Results);
    auto* choice = screen->findChild<QComboBox*>(statusChart ? QStringLiteral("cboStatus") : QStringLiteral("cboDay"));
    choice->setCurrentIndex(bar);
    auto* show =
        screen->findChild<QPushButton*>(statusChart ? QStringLiteral("cmdShowStatus") : QStringLiteral("cmdShowDay"));
    show->click();
    // Looked up again after the close, so the check is made against the screen the button opened.
    results = ui::Screens::find<search::frmResults>(ui::Screen::Results);
    QVERIFY(results);
    QCOMPARE(results->filter(), expected);
}

void PipelineTest::exportsPngAndSvg_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("png") << QStringLiteral("pipeline.png");
    QTest::newRow("svg") << QStringLiteral("pipeline.svg");
}

void PipelineTest::exportsPngAndSvg()
{
    QFETCH(QString, fileName);
    search::frmPipeline* screen = openScreen();
    const QString path = m_db->folder() + u'/' + fileName;
    QVERIFY(screen->exportTo(path));
    // A PNG must load as an image more than 100 pixels each way. An SVG must be SVG text that
    // holds the text "Clients per status".
    if (fileName.endsWith(QStringLiteral(".png"))) {
        const QImage image(path);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 100 && image.height() > 100);
    } else {
        QFile svg(path);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray text = svg.readAll();
        QVERIFY(text.contains("<svg"));
        QVERIFY(text.contains("Clients per status"));
    }
    // A path inside a folder that does not exist must make exportTo report failure.
    QVERIFY(!screen->exportTo(m_db->folder() + QStringLiteral("/no such folder/") + fileName));
}

void PipelineTest::escapeCloses()
{
    search::frmPipeline* screen = openScreen();
    QTest::keyClick(screen, Qt::Key_Escape);
    QVERIFY(!ui::Screens::isOpen(kScreen));
}

void PipelineTest::countsAreReadableAboveTheirBars()
{
    // 99 clients of one status: a whole number of steps just above the bar leaves no room for its count.
    for (int i = 0; i < 98; ++i)
        m_db->addClient(QStringLiteral("Many %1").arg(i), QStringLiteral("Many Ltd"), 2);
    search::frmPipeline* screen = openScreen();
    auto* view = screen->findChild<QChartView*>(QStringLiteral("chtStatuses"));
    QVERIFY(view);
    // Resized before waiting for exposure, so every measurement below is taken at this size.
    screen->resize(1000, 800);
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    QChart* chart = view->chart();
    QBarSeries* series = screen->statusSeries();
    QBarSet* bars = series->barSets().first();
    // Index 1 is status 2: one seeded client plus the 98 added make 99.
    QCOMPARE(bars->at(1), 99.0);

    // The chart's background (a gradient) as drawn, in the plot's top left corner.
    const QPoint corner = view->mapFromScene(chart->mapToScene(chart->plotArea().topLeft() + QPointF(3, 3)));
    // The colour as actually drawn, three pixels inside the plot's top-left corner, mapped from
    // chart coordinates to the view.
    const QColor background = view->grab().toImage().pixelColor(corner);
    // Label and background lightness must differ by more than 120 on the 0 to 255 scale. On
    // failure, the message names both colours.
    QVERIFY2(std::abs(bars->labelColor().lightness() - background.lightness()) > 120,
             qPrintable(bars->labelColor().name() + u' ' + background.name()));
    QCOMPARE(series->labelsPosition(), QAbstractBarSeries::LabelsOutsideEnd);
    // The tallest bar's count fits between its top and the top of the plot.
    const qreal barTop = chart->mapToPosition(QPointF(1, 99), series).y();
    const int labelHeight = QFontMetrics(bars->labelFont()).height();
    // The space must be at least one line of the label font, so the count placed outside the bar's
    // end fits inside the plot.
    QVERIFY2(barTop - chart->plotArea().top() >= labelHeight,
             qPrintable(QStringLiteral("%1 above the bar for a count %2 high")
                            .arg(barTop - chart->plotArea().top())
                            .arg(labelHeight)));
}

QTEST_MAIN(PipelineTest)
#include "test_pipeline.moc"
