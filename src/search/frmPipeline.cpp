/*
 * Shows two bar charts, clients per status and follow-ups per day for the next kFollowUpDays days
 * from today, with a combo box under each chart that offers the same bars to the keyboard. refresh
 * reads both lists in one connection and stores them only when the read succeeds; fillStatusChart
 * and fillFollowUpChart then rebuild each chart's series and axes and its combo box from the
 * stored vectors. Because bars, combo entries and vector elements share one order, showStatus and
 * showDay turn a bar or entry index back into a status id or a day and open the results screen
 * filtered by it. Export draws the container holding both charts into one SVG or PNG file.
 */
#include "search/frmPipeline.h"

#include "core/Clock.h"
#include "data/engine/Connection.h"
#include "data/followups/FollowUpRows.h"
#include "search/frmResults.h"
#include "ui/Failures.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

namespace search {
namespace {

constexpr ui::Screen kScreen = ui::Screen::Pipeline;

// Long form for the combo entries, with the weekday; the chart's own axis uses the shorter "d MMM"
// so that 28 labels fit under the bars.
QString dayCaption(const QDate& day)
{
    return day.toString(QStringLiteral("ddd d MMM"));
}

// An unnamed status still gets a visible caption, so its bar and combo entry are not blank.
QString statusCaption(const data::StatusWithClients& status)
{
    return status.name.isEmpty() ? QStringLiteral("(no name)") : status.name;
}

// 1, 2 or 5 times a power of ten, at least 1.
qreal wholeStep(qreal rough)
{
    // Finds the largest power of ten not above rough, starting at 1, then the first of 1, 2 or 5
    // times it that reaches rough. With rough 2.4 the power stays 1 and the step is 5; with 37 the
    // power is 10 and the step 50; with 8 none of 1, 2, 5 reach it, so the step is 10; with 0 it
    // is 1.
    qreal power = 1;
    while (power * 10 <= rough)
        power *= 10;
    for (const qreal factor : {1.0, 2.0, 5.0}) {
        if (power * factor >= rough)
            return power * factor;
    }
    return power * 10;
}

// One bar per category; the value axis counts whole clients from zero.
QBarSeries* putBars(QChart* chart, const QString& setName, const QStringList& categories, const QList<qreal>& values)
{
    // Each refresh replaces the chart's earlier series and axes, so the chart is built from empty
    // every time.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    auto* bars = new QBarSet(setName);
    bars->append(values);
    auto* series = new QBarSeries(chart);
    series->append(bars);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);

    auto* categoryAxis = new QBarCategoryAxis(chart);
    categoryAxis->append(categories);
    chart->addAxis(categoryAxis, Qt::AlignBottom);
    series->attachAxis(categoryAxis);

    qreal highest = 0;
    for (qreal value : values)
        highest = std::max(highest, value);
    // Whole numbers only, about five steps, and above the highest bar an eighth of the
    // chart at least, so that its count fits above it like every other bar's.
    const qreal step = wholeStep(highest / 5);
    auto* countAxis = new QValueAxis(chart);
    countAxis->setLabelFormat(QStringLiteral("%d"));
    countAxis->setTickType(QValueAxis::TicksDynamic);
    countAxis->setTickAnchor(0);
    countAxis->setTickInterval(step);
    // Worked example: highest 12 gives step wholeStep(2.4) = 5 and headroom max(1, 12/7 ≈ 1.71),
    // so the top is 5 × ceil(13.71 / 5) = 15. With no clients at all, highest 0 gives step 1 and a
    // range of 0 to 1, so an empty chart still has an axis.
    countAxis->setRange(0, step * std::ceil((highest + std::max<qreal>(1, highest / 7)) / step));
    chart->addAxis(countAxis, Qt::AlignLeft);
    series->attachAxis(countAxis);
    // The counts stand above their bars on the chart's background, where the theme's own
    // colour for bar labels (made for the inside of a bar) cannot be read; the axis's
    // figures are in the colour that can.
    bars->setLabelColor(countAxis->labelsColor());
    chart->legend()->hide();
    return series;
}

QChartView* chartView(const QString& name, const QString& title, QWidget* parent)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(ui::twipsToPixels(3000));
    ui::nameControl(view, title);
    return view;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* push = new QPushButton(caption, parent);
    push->setObjectName(name);
    return push;
}

// A choice of bar for the keyboard, beside the chart, with the button that opens it.
QWidget* choiceRow(QComboBox*& choice, const QString& choiceName, const QString& caption, const QString& buttonName,
                   const QString& buttonCaption, QWidget* parent, const std::function<void(int)>& open)
{
    auto* row = new QWidget(parent);
    auto* label = new QLabel(caption, row);
    // The caller's pointer is set here through the reference, so the screen keeps its combo box
    // for filling later.
    choice = new QComboBox(row);
    choice->setObjectName(choiceName);
    choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label->setBuddy(choice);
    ui::nameControl(choice, label);
    auto* show = button(buttonName, buttonCaption, row);
    // The lambda holds a copy of the pointer, not the reference parameter, which no longer exists
    // once this function returns.
    QComboBox* chosen = choice;
    QObject::connect(show, &QPushButton::clicked, row, [chosen, open] {
        // An empty combo box reports index -1; then the button does nothing.
        if (chosen->currentIndex() >= 0)
            open(chosen->currentIndex());
    });
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(choice);
    layout->addWidget(show);
    layout->addStretch();
    return row;
}

// The add-client and search screens are hidden first so that the results screen opened from here
// is the one left in view.
void openResults(const data::SearchFilter& filter)
{
    ui::Screens::hide(ui::Screen::AddClient);
    ui::Screens::hide(ui::Screen::Search);
    showResults(filter);
}

} // namespace

frmPipeline::frmPipeline(QWidget* parent) : QWidget(parent)
{
    setObjectName(ui::screenName(kScreen));
    setWindowTitle(QStringLiteral("Pipeline"));
    // Deleted when closed, so a later open builds it, and reads the figures, afresh.
    setAttribute(Qt::WA_DeleteOnClose);

    m_charts = new QWidget(this);
    m_charts->setObjectName(QStringLiteral("picCharts"));
    auto* chartsLayout = new QVBoxLayout(m_charts);
    chartsLayout->setContentsMargins(0, 0, 0, 0);
    // The statuses' names stand upright under their bars and need the taller part.
    chartsLayout->addWidget(buildStatusPart(), 2);
    chartsLayout->addWidget(buildFollowUpPart(), 1);

    // The main window's menu bar keeps its letters while this screen has the focus.
    auto* refreshButton = button(QStringLiteral("cmdRefresh"), QStringLiteral("&Refresh"), this);
    auto* exportButton = button(QStringLiteral("cmdExport"), QStringLiteral("&Export…"), this);
    auto* closeButton = button(QStringLiteral("cmdClose"), QStringLiteral("Cl&ose"), this);
    connect(refreshButton, &QPushButton::clicked, this, &frmPipeline::refresh);
    connect(exportButton, &QPushButton::clicked, this, &frmPipeline::askAndExport);
    // Closing goes through ui::Screens, the same path Escape takes in keyPressEvent.
    connect(closeButton, &QPushButton::clicked, this, [] { ui::Screens::close(kScreen); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(refreshButton);
    buttons->addWidget(exportButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_charts, 1);
    layout->addLayout(buttons);

    // Last, because filling the charts needs both chart views and both combo boxes built above.
    refresh();
}

QSize frmPipeline::sizeHint() const
{
    // Room for four weeks of day labels under the second chart.
    return QSize(ui::twipsToPixels(12000), ui::twipsToPixels(9600));
}

QWidget* frmPipeline::buildStatusPart()
{
    auto* part = new QWidget(m_charts);
    m_statusView = chartView(QStringLiteral("chtStatuses"), QStringLiteral("Clients per status"), part);
    auto* layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_statusView, 1);
    layout->addWidget(choiceRow(m_statusChoice, QStringLiteral("cboStatus"), QStringLiteral("&Status:"),
                                QStringLiteral("cmdShowStatus"), QStringLiteral("Show C&lients"), part,
                                [this](int index) { showStatus(index); }));
    return part;
}

QWidget* frmPipeline::buildFollowUpPart()
{
    auto* part = new QWidget(m_charts);
    m_followUpView =
        chartView(QStringLiteral("chtFollowUps"), QStringLiteral("Follow-ups per day, next four weeks"), part);
    auto* layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_followUpView, 1);
    layout->addWidget(choiceRow(m_dayChoice, QStringLiteral("cboDay"), QStringLiteral("&Day:"),
                                QStringLiteral("cmdShowDay"), QStringLiteral("Sho&w Clients"), part,
                                [this](int index) { showDay(index); }));
    return part;
}

bool frmPipeline::refresh()
{
    std::vector<data::StatusWithClients> statuses;
    std::vector<data::FollowUpsOnDay> days;
    // The figures go into locals first, so a failed read, already reported to the user, leaves the
    // earlier figures and charts as they were.
    const bool read = ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        // The same count the options screen shows beside each status.
        statuses = data::readStatusesWithClients(connection);
        days = data::countFollowUpsPerDay(connection, core::Clock::today(), kFollowUpDays);
    });
    if (!read)
        return false;
    m_statuses = std::move(statuses);
    m_days = std::move(days);
    fillStatusChart();
    fillFollowUpChart();
    return true;
}

void frmPipeline::fillStatusChart()
{
    QStringList categories;
    QList<qreal> values;
    // Cleared and refilled with the chart, so an entry's index always matches its bar's index in
    // m_statuses.
    m_statusChoice->clear();
    for (const data::StatusWithClients& status : m_statuses) {
        categories << statusCaption(status);
        values << static_cast<qreal>(status.clients);
        m_statusChoice->addItem(QStringLiteral("%1 (%2)").arg(statusCaption(status)).arg(status.clients));
    }
    m_statusSeries = putBars(m_statusView->chart(), QStringLiteral("Clients"), categories, values);
    // Status names are wider than a bar: upright, like the days below, they are read
    // whole instead of ending in "…".
    if (auto* axis = qobject_cast<QBarCategoryAxis*>(m_statusView->chart()->axes(Qt::Horizontal).value(0))) {
        // Rotated so each status name reads upwards under its bar.
        axis->setLabelsAngle(-90);
        axis->setTruncateLabels(false);
    }
    // The series is new on each refresh; the one it replaces was removed with its connection, so a
    // click never fires twice.
    connect(m_statusSeries, &QBarSeries::clicked, this, [this](int index, QBarSet*) { showStatus(index); });
}

void frmPipeline::fillFollowUpChart()
{
    QStringList categories;
    QList<qreal> values;
    m_dayChoice->clear();
    for (const data::FollowUpsOnDay& day : m_days) {
        // Short label for the axis; the combo box gets the weekday too.
        categories << day.day.toString(QStringLiteral("d MMM"));
        values << static_cast<qreal>(day.clients);
        m_dayChoice->addItem(QStringLiteral("%1 (%2)").arg(dayCaption(day.day)).arg(day.clients));
    }
    m_followUpSeries = putBars(m_followUpView->chart(), QStringLiteral("Follow-ups"), categories, values);
    if (auto* axis = qobject_cast<QBarCategoryAxis*>(m_followUpView->chart()->axes(Qt::Horizontal).value(0)))
        axis->setLabelsAngle(-90);
    connect(m_followUpSeries, &QBarSeries::clicked, this, [this](int index, QBarSet*) { showDay(index); });
}

void frmPipeline::showStatus(int index)
{
    // Indexes from a click or from the combo box are checked against the current figures; anything
    // out of range, such as -1, is ignored.
    if (index < 0 || index >= static_cast<int>(m_statuses.size()))
        return;
    openResults(data::statusFilter(m_statuses.at(static_cast<std::size_t>(index)).id));
}

void frmPipeline::showDay(int index)
{
    if (index < 0 || index >= static_cast<int>(m_days.size()))
        return;
    openResults(data::followUpFilter(m_days.at(static_cast<std::size_t>(index)).day));
}

bool frmPipeline::exportTo(const QString& fileName)
{
    // Only a name ending in ".svg", in any case, gives SVG; any other name, with any or no
    // extension, is written as PNG.
    if (fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(fileName);
        // Size and view box both equal the container's pixel size, so the drawing maps one to one
        // without scaling.
        svg.setSize(m_charts->size());
        svg.setViewBox(QRect(QPoint(0, 0), m_charts->size()));
        svg.setTitle(QStringLiteral("Pipeline"));
        QPainter painter;
        if (!painter.begin(&svg))
            return false;
        m_charts->render(&painter);
        // The result of end() is returned, so a failure while finishing the file is reported like
        // a failure to open it.
        return painter.end();
    }
    return m_charts->grab().save(fileName, "PNG");
}

void frmPipeline::askAndExport()
{
    QString chosenFilter;
    QString fileName =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export Chart"), QStringLiteral("pipeline.png"),
                                     QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"), &chosenFilter);
    if (fileName.isEmpty())
        return;
    // The suffix follows the filter chosen in the dialog, not the name typed.
    const QString suffix =
        chosenFilter.contains(QStringLiteral("svg")) ? QStringLiteral(".svg") : QStringLiteral(".png");
    // A suffix is added only to a name with no dot at all: "report" with the SVG filter becomes
    // "report.svg", while "report.v2" is kept as typed and so, not ending in ".svg", is written as
    // PNG.
    if (!fileName.endsWith(suffix, Qt::CaseInsensitive) && !fileName.contains(u'.'))
        fileName += suffix;
    if (!exportTo(fileName))
        ui::MessageBox::show(this, QStringLiteral("The chart could not be written to %1").arg(fileName));
}

void frmPipeline::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the screen the same way the Close button does; every other key goes to the
    // base class.
    if (event->key() == Qt::Key_Escape) {
        ui::Screens::close(kScreen);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace search
