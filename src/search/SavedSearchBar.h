#pragma once

#include "core/SavedCriteria.h"
#include "data/clients/SavedSearches.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QPushButton;

namespace search {

class frmSearch;

// The search screen's saved searches: a list that fills the criteria back in one
// step, "Save Search…" and "Delete".
class SavedSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit SavedSearchBar(frmSearch* screen);

    // Reads the list again (the user's own searches and everyone's).
    void reload();
    // Keeps the screen's criteria under the name; false when nothing was saved (told).
    bool saveAs(const QString& name, bool forEveryone);
    // Fills the screen with the saved search at that place in the list (from 1).
    void open(int index);

    QComboBox* cboSaved() const { return m_list; }
    QPushButton* cmdSave() const { return m_save; }
    QPushButton* cmdDelete() const { return m_delete; }
    const std::vector<data::SavedSearch>& searches() const { return m_searches; }

private:
    void askAndSave();
    void deleteShown();
    const data::SavedSearch* shown() const;

    frmSearch* m_screen;
    QComboBox* m_list;
    QPushButton* m_save;
    QPushButton* m_delete;
    std::vector<data::SavedSearch> m_searches;
};

// The caption of a saved search in lists and menus.
QString savedSearchCaption(const data::SavedSearch& search);

} // namespace search
