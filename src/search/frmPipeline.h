#pragma once

#include "data/followups/PipelineFigures.h"
#include "data/lists/StatusTable.h"

#include <QWidget>

class QBarSeries;
class QChart;
class QChartView;
class QComboBox;
class QPushButton;

namespace search {

// The "Pipeline" screen: clients per status, in the statuses' order, and follow-ups
// per day for the next four weeks, as bar charts. A bar (or the entry chosen beside
// the chart, for the keyboard) opens the results screen with those clients.
class frmPipeline : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFollowUpDays = 28;

    explicit frmPipeline(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // Reads the figures again and redraws both charts.
    bool refresh();
    // Writes both charts into one picture: SVG when the file name ends in ".svg",
    // otherwise PNG. Returns false when the file could not be written.
    bool exportTo(const QString& fileName);

    const std::vector<data::StatusWithClients>& statuses() const { return m_statuses; }
    const std::vector<data::FollowUpsOnDay>& followUpDays() const { return m_days; }
    QBarSeries* statusSeries() const { return m_statusSeries; }
    QBarSeries* followUpSeries() const { return m_followUpSeries; }

    // What a click on a bar does: the results screen with that bar's clients.
    void showStatus(int index);
    void showDay(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildStatusPart();
    QWidget* buildFollowUpPart();
    void fillStatusChart();
    void fillFollowUpChart();
    void askAndExport();

    std::vector<data::StatusWithClients> m_statuses;
    std::vector<data::FollowUpsOnDay> m_days;
    QWidget* m_charts = nullptr;
    QChartView* m_statusView = nullptr;
    QChartView* m_followUpView = nullptr;
    QBarSeries* m_statusSeries = nullptr;
    QBarSeries* m_followUpSeries = nullptr;
    QComboBox* m_statusChoice = nullptr;
    QComboBox* m_dayChoice = nullptr;
};

} // namespace search
