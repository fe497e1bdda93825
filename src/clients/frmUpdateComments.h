#pragma once

#include "core/InteractionEntry.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {
class DatePicker;
class TimePicker;
} // namespace ui

namespace clients {

// The modal "UPDATE COMMENTS" dialog: records one contact with the client shown on
// the results screen. It stores the interaction itself and hands what it stored to
// whoever listens to interactionRecorded; its close box records nothing.
class frmUpdateComments : public QDialog {
    Q_OBJECT
public:
    explicit frmUpdateComments(const core::InteractionTarget& target, QWidget* parent = nullptr);

    QPlainTextEdit* txtUpdateComments() const { return m_comments; }
    ui::DatePicker* dtFUO() const { return m_followUpOn; }
    ui::TimePicker* dtFUOtime() const { return m_followUpTime; }
    QComboBox* cmbEditStatus() const { return m_status; }
    QPushButton* cmdNewComment() const { return m_addTransaction; }

signals:
    void interactionRecorded(const core::RecordedInteraction& recorded);

private:
    void buildControls();
    void load();
    void proposePresentTime();
    void addTransaction();
    QString typedComment() const;

    core::InteractionTarget m_target;
    bool m_timeProposed = false;
    QPlainTextEdit* m_comments = nullptr;
    ui::DatePicker* m_followUpOn = nullptr;
    ui::TimePicker* m_followUpTime = nullptr;
    QComboBox* m_status = nullptr;
    QPushButton* m_addTransaction = nullptr;
};

} // namespace clients
