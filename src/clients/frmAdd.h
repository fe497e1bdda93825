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
    // Shown after a likely duplicate was saved anyway: opens the merge view on the
    // stored client and the one just saved.
    QPushButton* cmdMerge() const { return m_merge; }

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
    void offerMerge(qint64 storedId, qint64 savedId);
    void mergeSavedDuplicate();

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
    QPushButton* m_merge;
    // The likely duplicate saved last and the client it may repeat.
    qint64 m_storedDuplicate = 0;
    qint64 m_savedDuplicate = 0;
    bool m_placed = false;
};

} // namespace clients
