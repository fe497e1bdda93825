#pragma once

#include "data/clients/MassChange.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace ui {
class DatePicker;
class TimePicker;
} // namespace ui

namespace search {

class frmResults;

// What to set on the selected clients, with the texts their grid rows then show.
struct MassChoice {
    data::MassChange change;
    QString statusText;
    QString cityText;
    QString countryText;
    QString ownerName;
};

// "Change selected clients": the status, the follow-up date and time, the city or
// (Administrators) the owner, each ticked to be set on every client of the selected
// grid rows. OK makes the change; the box closes once it is done.
class frmMassChange : public QDialog {
    Q_OBJECT
public:
    frmMassChange(frmResults* screen, std::vector<int> rows, bool administrator);

    // Fills the lists; false, reported, when they cannot be read.
    bool load();

    QCheckBox* chkStatus() const { return m_setStatus; }
    QComboBox* cmbStatus() const { return m_status; }
    QCheckBox* chkFollowUp() const { return m_setFollowUp; }
    ui::DatePicker* dtFollowUpOn() const { return m_followUpOn; }
    ui::TimePicker* dtFollowUpTime() const { return m_followUpTime; }
    QCheckBox* chkCity() const { return m_setCity; }
    QComboBox* cmbCountry() const { return m_country; }
    QComboBox* cmbCity() const { return m_city; }
    QCheckBox* chkOwner() const { return m_setOwner; }
    QComboBox* cmbOwner() const { return m_owner; }
    QPushButton* cmdOK() const { return m_ok; }

    // What is ticked; nothing when no part is ticked, or a ticked list has no choice.
    std::optional<MassChoice> choice() const;

private:
    void buildControls(bool administrator);
    void countryChosen();
    void updateOk();
    void apply();

    frmResults* m_screen;
    std::vector<int> m_rows;
    QCheckBox* m_setStatus = nullptr;
    QComboBox* m_status = nullptr;
    QCheckBox* m_setFollowUp = nullptr;
    ui::DatePicker* m_followUpOn = nullptr;
    ui::TimePicker* m_followUpTime = nullptr;
    QCheckBox* m_setCity = nullptr;
    QComboBox* m_country = nullptr;
    QComboBox* m_city = nullptr;
    QCheckBox* m_setOwner = nullptr;
    QComboBox* m_owner = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace search
