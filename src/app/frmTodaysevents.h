#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace ui {
class Grid;
}

namespace app {

// "Today's Schedule": the clients whose next follow-up falls on today, with their
// number. "View Details" hands the same selection to the results screen.
class frmTodaysevents : public QDialog {
    Q_OBJECT
public:
    explicit frmTodaysevents(QWidget* parent = nullptr);

    ui::Grid* flxgrdFollowup() const { return m_grid; }
    QLabel* lblcount() const { return m_count; }
    QPushButton* cmdViewDetails() const { return m_viewDetails; }
    QPushButton* cmdExit() const { return m_exit; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void load();
    void viewDetails();
    void exitScreen();

    ui::Grid* m_grid = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_viewDetails = nullptr;
    QPushButton* m_exit = nullptr;
};

} // namespace app
