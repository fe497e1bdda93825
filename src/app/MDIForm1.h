#pragma once

#include "ui/ScreenId.h"

#include <QMainWindow>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
class QToolButton;

namespace app {

class OfflineDesk;

// The main window: menus and toolbar icons open the working screens inside its
// workspace. The first time it becomes active after a login it looks for today's
// follow-ups.
class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(QWidget* parent = nullptr);

    void setToolsEnabled(bool enabled);

    QMdiArea* workspace() const { return m_workspace; }
    QToolBar* Toolbar1() const { return m_toolbar; }
    // Toolbar buttons are numbered from 1; 2, 4 and 6 carry the captions.
    QToolButton* toolbarButton(int number) const;
    QFrame* Picture1() const { return m_icons[0]; }
    QFrame* Picture2() const { return m_icons[1]; }
    QFrame* Picture3() const { return m_icons[2]; }
    QMenu* mnuTools() const { return m_tools; }
    QMenu* mnuSavedSearches() const { return m_savedSearches; }
    QLabel* lblOfflineStatus() const { return m_offlineStatus; }
    OfflineDesk* offlineDesk() const { return m_offline; }

    // The menu and icon commands.
    void addClientCommand();
    void addClientIconCommand();
    void importClientsCommand();
    void searchClientCommand();
    void searchClientIconCommand();
    void followUpsCommand();
    void followUpsIconCommand();
    void logoutCommand();
    void exportFollowUpsCommand();
    // Turns keeping the calendar file up to date on (asking for the folder) or off.
    void calendarFeedCommand(bool on);
    void synchroniseCommand();
    // Opens an administration screen, unless the desk works offline: the team's lists
    // live on the server, and the user is told why the screen stays closed.
    void showAdministration(ui::Screen screen);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void firstActivationCheck();
    void fillSavedSearches();
    void showOfflineState(bool offline);
    bool refusedOffline(const QString& what);

    QMdiArea* m_workspace = nullptr;
    QToolBar* m_toolbar = nullptr;
    QList<QToolButton*> m_buttons;
    QFrame* m_icons[3] = {};
    QMenu* m_tools = nullptr;
    QMenu* m_savedSearches = nullptr;
    QAction* m_calendarFeed = nullptr;
    QAction* m_synchronise = nullptr;
    QAction* m_resetCopy = nullptr;
    QLabel* m_offlineStatus = nullptr;
    OfflineDesk* m_offline = nullptr;
};

} // namespace app
