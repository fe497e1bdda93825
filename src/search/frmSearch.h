#pragma once

#include "core/SavedCriteria.h"
#include "core/SearchCriteria.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QMdiSubWindow;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace data {
class ConnectionScope;
}

namespace ui {
class DatePicker;
}

namespace search {

class ChoiceList;
class SavedSearchBar;

// The search screen: the criteria of a client search. "Search" turns them into the
// shared search filter and shows the results screen.
class frmSearch : public QWidget {
    Q_OBJECT
public:
    explicit frmSearch(QWidget* parent = nullptr);

    // What the entries hold now.
    core::SearchCriteria criteria() const;
    // The same for keeping: picked entries with their names, date ranges as chosen
    // (a named range stays named).
    core::SavedCriteria savedCriteria() const;
    // Fills the entries from a saved search. Picked entries removed since are left
    // out, and the user is told which.
    void applySavedCriteria(core::SavedCriteria saved);

    QLineEdit* txtClientid() const { return m_clientId; }
    QLineEdit* txtClientname() const { return m_clientName; }
    QLineEdit* txtDesignation() const { return m_designation; }
    QLineEdit* txtCompany() const { return m_company; }
    QLineEdit* txtCompanytype() const { return m_companyType; }
    QLineEdit* txtCompanysize() const { return m_companySize; }
    QLineEdit* txtComments() const { return m_comments; }
    QPlainTextEdit* txtPhone() const { return m_phone; }
    QPlainTextEdit* txtEmailid() const { return m_email; }
    ChoiceList* lstCountry() const { return m_countries; }
    ChoiceList* lstCity() const { return m_cities; }
    ChoiceList* lstStatus() const { return m_statuses; }
    // "<Any>", "Mine" (the account logged in), then every account.
    QComboBox* cmbOwner() const { return m_owner; }
    ui::DatePicker* dtFUO1() const { return m_followUpFrom; }
    ui::DatePicker* dtFUO2() const { return m_followUpTo; }
    ui::DatePicker* dtLMO1() const { return m_lastModifiedFrom; }
    ui::DatePicker* dtLMO2() const { return m_lastModifiedTo; }
    // "Dates as picked" first, then the named ranges (core::relativeRanges()).
    QComboBox* cboFollowUpRange() const { return m_followUpRange; }
    QComboBox* cboLastModifiedRange() const { return m_lastModifiedRange; }
    SavedSearchBar* savedSearches() const { return m_savedSearches; }
    QPushButton* cmdReset() const { return m_reset; }
    QPushButton* cmdFindresult() const { return m_search; }
    QPushButton* cmdClose() const { return m_close; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    static void centreInWorkspace(QMdiSubWindow* frame);

private:
    void buildWindow();
    void fillCountriesAndStatuses();
    void fillOwners(const data::ConnectionScope& connection);
    std::optional<core::SavedOwner> savedOwner() const;
    void applySavedOwner(const std::optional<core::SavedOwner>& owner);
    void clearPickers();
    void countryClicked(int row);
    void fillCities(const QList<int>& countryIds);
    QComboBox* rangeBox(const QString& name, ui::DatePicker* from, ui::DatePicker* to);
    void rangeChosen(QComboBox* box, ui::DatePicker* from, ui::DatePicker* to);
    void applyRange(const core::SavedRange& range, QComboBox* box, ui::DatePicker* from, ui::DatePicker* to);
    core::SavedRange rangeOf(const QComboBox* box, const ui::DatePicker* from, const ui::DatePicker* to) const;
    core::KnownEntries knownEntries(const core::SavedCriteria& saved);
    void reset();
    void findResults();

    QLineEdit* m_clientId;
    QLineEdit* m_clientName;
    QLineEdit* m_designation;
    QLineEdit* m_company;
    QLineEdit* m_companyType;
    QLineEdit* m_companySize;
    QLineEdit* m_comments;
    QPlainTextEdit* m_phone;
    QPlainTextEdit* m_email;
    ChoiceList* m_countries;
    ChoiceList* m_cities;
    ChoiceList* m_statuses;
    QComboBox* m_owner;
    ui::DatePicker* m_followUpFrom;
    ui::DatePicker* m_followUpTo;
    ui::DatePicker* m_lastModifiedFrom;
    ui::DatePicker* m_lastModifiedTo;
    QComboBox* m_followUpRange;
    QComboBox* m_lastModifiedRange;
    SavedSearchBar* m_savedSearches;
    QPushButton* m_reset;
    QPushButton* m_search;
    QPushButton* m_close;
    bool m_placed = false;
};

} // namespace search
