#pragma once

#include <QGroupBox>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ui {
class DatePicker;
class Grid;
class TimePicker;
} // namespace ui

namespace search {

// The "Details" frame of the results screen: the shown client's fields as flat
// display boxes (view mode), with the edit-mode combos and pickers lying under the
// country, city, status, follow-up date and time boxes until edit mode uncovers them.
class DetailsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit DetailsPanel(QWidget* parent = nullptr);

    // Fills the display boxes and the two pickers from a grid row; the follow-up
    // time box comes from timeRow.
    void fillFromRow(const ui::Grid* grid, int row, int timeRow);
    // Flat grey boxes that cannot be typed into, the display boxes on top.
    void showViewMode();
    // The description as read for the shown client.
    void setCompanyDescription(const QString& text);
    // The description could not be read: the box is emptied, and until a read succeeds
    // the panel must not be saved, which would store that empty box over the real one.
    void forgetCompanyDescription();
    bool companyDescriptionRead() const { return m_descriptionRead; }

    QFrame* frameClientId() const { return m_frameClientId; }
    QLineEdit* txtEditClientid() const { return m_clientId; }
    // Shown instead of the number while the client's is the desk's provisional one.
    QLabel* lblProvisionalId() const { return m_provisionalId; }
    QLineEdit* txtEditClientname() const { return m_clientName; }
    QLineEdit* txtEditDesignation() const { return m_designation; }
    QLineEdit* txtEditCompany() const { return m_company; }
    QLineEdit* txtEditCompanytype() const { return m_companyType; }
    QLineEdit* txtEditCompanysize() const { return m_companySize; }
    QPlainTextEdit* txtEditPhone() const { return m_phone; }
    QPlainTextEdit* txtEditEmailid() const { return m_email; }
    QLineEdit* txteditCountry() const { return m_country; }
    QLineEdit* txtEditcity() const { return m_city; }
    QLineEdit* txtEditStatus() const { return m_status; }
    QLineEdit* txteditLMO() const { return m_lastModified; }
    QLabel* lblOwner() const { return m_owner; }
    QLineEdit* txteditFUO() const { return m_followUp; }
    QLineEdit* txtFUOtime() const { return m_followUpTime; }
    QPlainTextEdit* txtCompanyDescription() const { return m_description; }
    QComboBox* cmbEditCountry() const { return m_cmbCountry; }
    QComboBox* cmbEditCity() const { return m_cmbCity; }
    QComboBox* cmbEditStatus() const { return m_cmbStatus; }
    ui::DatePicker* dtFUO() const { return m_dtFollowUp; }
    ui::TimePicker* dtFUOtime() const { return m_dtFollowUpTime; }

    // Every text box of the panel, for the look of either mode.
    QList<QWidget*> textBoxes() const;
    // The six boxes that cover the edit-mode controls in view mode.
    QList<QWidget*> coveringBoxes() const;

private:
    QLineEdit* displayBox(const QString& name);
    QPlainTextEdit* multiLineBox(const QString& name);
    QComboBox* editCombo(const QString& name);
    QLabel* fieldLabel(const QString& text, QWidget* control);

    QFrame* m_frameClientId;
    QLineEdit* m_clientId;
    QLineEdit* m_clientName;
    QLineEdit* m_designation;
    QLineEdit* m_company;
    QLineEdit* m_companyType;
    QLineEdit* m_companySize;
    QPlainTextEdit* m_phone;
    QPlainTextEdit* m_email;
    QLineEdit* m_country;
    QLineEdit* m_city;
    QLineEdit* m_status;
    QLineEdit* m_lastModified;
    QLabel* m_owner = nullptr;
    QLabel* m_provisionalId = nullptr;
    QLineEdit* m_followUp;
    QLineEdit* m_followUpTime;
    QPlainTextEdit* m_description;
    QComboBox* m_cmbCountry;
    QComboBox* m_cmbCity;
    QComboBox* m_cmbStatus;
    ui::DatePicker* m_dtFollowUp;
    ui::TimePicker* m_dtFollowUpTime;
    bool m_descriptionRead = false;
};

// The look of a text box in view mode: grey, no border, flat.
void setFlatLook(QWidget* box);

} // namespace search
