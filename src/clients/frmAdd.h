#pragma once

#include "core/NewClientEntries.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ui {
class DatePicker;
class TimePicker;
} // namespace ui

namespace clients {

// The add-client screen: a new lead's details, country, city, status, first
// follow-up and first remarks, stored as one new client whose log starts with the
// client-added block. It stays open after a save, emptied for the next client.
class frmAdd : public QWidget {
    Q_OBJECT
public:
    explicit frmAdd(QWidget* parent = nullptr);

    // What the controls hold right now.
    core::NewClientEntries entries() const;

    // The click on "Save Client".
    void saveClient();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QGroupBox* buildDetailsFrame();
    QGroupBox* buildFirstInteractionFrame();
    void loadLists();
    void refillCities(int countryIndex);
    void showNotice(const QString& text, quint32 colour);
    QWidget* controlFor(core::NewClientField field) const;
    void fitAndCentre();

    QLabel* lbladdstatus;
    QLabel* lblTitle;
    QLineEdit* txtEditClientname;
    QPlainTextEdit* txtEditPhone;
    QLineEdit* txtEditDesignation;
    QPlainTextEdit* txtEditEmailid;
    QLineEdit* txtEditCompany;
    QLineEdit* txtEditCompanytype;
    QComboBox* cmbEditCountry;
    QLineEdit* txtEditCompanysize;
    QComboBox* cmbEditCity;
    QPlainTextEdit* txtCompanyDescription;
    QPlainTextEdit* txtComments;
    ui::DatePicker* dtpickerFUO;
    ui::TimePicker* dtpickertime;
    QComboBox* cmbEditStatus;
    QPushButton* cmdSave;
    QPushButton* cmdExit;
    bool m_placed = false;
};

} // namespace clients
