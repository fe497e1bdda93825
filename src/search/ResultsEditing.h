#pragma once

#include "core/ClientEdit.h"
#include "core/InteractionEntry.h"
#include "data/clients/ClientUpdates.h"
#include "search/ResultsConflict.h"

#include <QObject>
#include <QString>
#include <optional>

namespace search {

class frmResults;

// The results screen's edit mode and its buttons: Edit Details, Reset, Update
// Details, Add new interaction comments and Delete, and the copying of every change
// in the panel into the client's grid row.
class ResultsEditing : public QObject {
    Q_OBJECT
public:
    explicit ResultsEditing(frmResults* screen);

    void editDetails();
    void reset();
    void updateDetails();
    void addInteractionComments();
    void deleteClient();

private:
    void connectPanel();
    void copyToGrid(int column, const QString& text);
    void countryChosen();
    void showEditLook();
    void takeOverShownClient();
    core::PanelValues panelValues() const;
    void applyCells(int row, const core::GridCells& cells);
    void applyInteraction(const core::RecordedInteraction& recorded);
    // Saves the panel; when someone changed the client meanwhile, asks whether to
    // reload it or overwrite that change. Nothing when nothing was saved.
    std::optional<data::ClientWrite> save(core::PanelValues values, const QString& block, const QDate& today);
    ChangeChoice askAboutChange(const data::RowChange& change);
    // After a save over someone else's change the row shows the client as stored.
    void showSavedOverChange(int row, const core::PanelValues& values, const QDate& today);
    bool inEditMode() const;
    // Whether the panel shows a client whose stored texts it could read in full.
    bool canSave() const;
    // The grid row of the client in the panel (normally SelectedRow); 0 when none.
    int shownRow() const;

    frmResults* m_screen;
    // The follow-up date held when editing started, to tell whether it changed.
    QString m_followUpAtEdit;
    // The client as the panel and its grid row showed it when editing started: a save
    // over someone else's change writes only what differs from it.
    core::PanelValues m_panelAtEdit;
    DetailCells m_rowAtEdit;
    bool m_savedOverChange = false;
};

} // namespace search
