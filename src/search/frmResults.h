#pragma once

#include "search/ResultsGrid.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {
class Grid;
class LogView;
} // namespace ui

namespace search {

class DetailsPanel;
class ResultsLoad;
class ResultsWindows;
class frmResults;

// Opens the results screen afresh on the clients that match the filter, in place of
// any results screen already open, and returns it.
frmResults* showResults(const data::SearchFilter& filter);

// The results screen: the clients matching a search filter in a grid, the picked
// client's details and interaction log below it. search() runs the query and fills
// the grid; showResults() opens the screen that way.
class frmResults : public QWidget {
    Q_OBJECT
public:
    explicit frmResults(QWidget* parent = nullptr);
    ~frmResults() override;

    // Fills the grid with the clients that match the filter.
    void search(const data::SearchFilter& filter);
    const data::SearchFilter& filter() const { return m_filter; }

    ui::Grid* grid() const { return m_grid; }
    DetailsPanel* details() const { return m_details; }
    ui::LogView* txtComments() const { return m_comments; }
    QLabel* lblSearchresults() const { return m_count; }
    QPushButton* cmdSearchagain() const { return m_searchAgain; }
    QPushButton* cmdAddComments() const { return m_addComments; }
    QPushButton* cmdEditRecord() const { return m_editRecord; }
    QPushButton* cmdEditReset() const { return m_editReset; }
    QPushButton* cmdUpdateRecord() const { return m_updateRecord; }
    QPushButton* cmdDelete() const { return m_delete; }
    // Administrators only (hidden for anyone else).
    QPushButton* cmdReassign() const { return m_reassign; }
    QPushButton* cmdHistory() const { return m_history; }
    // For the clients of the selected rows; Merge Both for exactly two.
    QPushButton* cmdMassChange() const { return m_massChange; }
    QPushButton* cmdMerge() const { return m_merge; }

    static ResultsScreenState& state() { return resultsScreenState(); }

    // Fills the panel from a grid row (the follow-up time box from timeRow) and the
    // client's log and description from the database, in view mode.
    void ShowClientDetails(int row, int timeRow);

    // The panel as before any client was shown: empty, in view mode, with only the
    // search buttons to press.
    void showNoClient();
    // "N Results Found" for the rows in the grid.
    void showResultCount();
    // True while results are still arriving.
    bool isLoading() const;
    // The source of the grid's rows while a large result on a server is shown a window
    // at a time (see ResultsWindows::isActive).
    ResultsWindows* windows() const { return m_windows; }

    // Unloads the open results screen and loads it again with the same filter;
    // returns the new screen. The caller must not touch the old one afterwards.
    static frmResults* reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void load();
    void rowsArrived(int rows);
    void loadFinished(int rows, const QString& failure);
    void gridClicked(int row, int col);
    void gridKeyDown(int key);
    void sortByHeader(int col);
    void searchAgain();

    ui::Grid* m_grid;
    DetailsPanel* m_details;
    ui::LogView* m_comments;
    QLabel* m_count;
    QPushButton* m_searchAgain;
    QPushButton* m_addComments;
    QPushButton* m_editRecord;
    QPushButton* m_editReset;
    QPushButton* m_updateRecord;
    QPushButton* m_delete;
    QPushButton* m_reassign;
    QPushButton* m_history;
    QPushButton* m_massChange;
    QPushButton* m_merge;
    ResultsLoad* m_load;
    ResultsWindows* m_windows;
    data::SearchFilter m_filter;
    // A header clicked while rows were still arriving: sorted once they are all in.
    int m_sortAfterLoad = -1;
    bool m_placed = false;
};

} // namespace search
