/*
 * Builds the program's main window: a workspace that hosts the screens and paints the program
 * picture at its top left, a menu bar, a toolbar of three picture icons followed by separators and
 * caption buttons, and a status-bar label for the offline state. Menu and toolbar commands show,
 * hide or close screens through ui::Screens, and some of them go on to the saved searches, the
 * offline desk or the calendar feed. The offline desk's offlineChanged signal drives the title,
 * the label and the closing of the administration screens. On the first activation after a login,
 * the window starts the offline desk, counts today's follow-ups, starts the reminders and the
 * calendar feed, and shows today's follow-ups when any are due. Logout stops these again.
 */
#include "app/MDIForm1.h"

#include "admin/BackupCommands.h"
#include "app/Artwork.h"
#include "app/CalendarFeed.h"
#include "app/FollowUpReminders.h"
#include "app/OfflineDesk.h"
#include "app/ProgramEnd.h"
#include "clients/frmImport.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/SavedSearches.h"
#include "data/engine/Connection.h"
#include "data/followups/FollowUps.h"
#include "data/offline/OfflineMode.h"
#include "search/CalendarCommands.h"
#include "search/SavedSearchBar.h"
#include "search/SavedSearchRun.h"
#include "ui/Failures.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace app {
namespace {

using ui::Screens;

constexpr ui::Screen kAdd = ui::Screen::AddClient;
constexpr ui::Screen kSearch = ui::Screen::Search;
constexpr ui::Screen kResults = ui::Screen::Results;
constexpr ui::Screen kFollowUps = ui::Screen::TodaysEvents;

constexpr quint32 kWorkspaceColour = 0x00404040;

const QString kTitle = QStringLiteral("Quorvendale");

// When the desk went offline, in the user's own time: the day too when it was not today.
QString offlineSinceText()
{
    // The time is converted to local time before its date is compared with the local current date.
    // A desk that went offline the evening before therefore shows the day as well as the time.
    const QDateTime since = data::offline::offlineSince().toLocalTime();
    const QString time = core::formatShortTime(since.time());
    if (since.date() == QDate::currentDate())
        return time;
    return QStringLiteral("%1, %2").arg(core::formatDayMonthName(since.date()), time);
}

// The workspace shows the program's picture at its top left, under the screens.
class Workspace : public QMdiArea {
public:
    explicit Workspace(QWidget* parent) : QMdiArea(parent), m_picture(artwork::workspacePicture())
    {
        setBackground(ui::colorFromBgr(kWorkspaceColour));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints the background first, and the picture is drawn on the viewport
        // after it. Screens shown in the workspace then cover the picture wherever they overlap
        // it.
        QMdiArea::paintEvent(event);
        QPainter(viewport()).drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

// A picture box on the toolbar that runs a command when clicked.
class ToolbarIcon : public QFrame {
public:
    ToolbarIcon(const QString& name, const QString& toolTip, const QPixmap& picture, std::function<void()> command,
                QWidget* parent)
        : QFrame(parent), m_picture(picture), m_command(std::move(command))
    {
        setObjectName(name);
        setToolTip(toolTip);
        setFrameStyle(QFrame::NoFrame);
        setLineWidth(1);
        // The icon is a fixed square. When IconPress gives it a one-pixel box frame, contentsRect
        // shrinks by a pixel on each side, so the picture shrinks slightly while the icon is
        // pressed.
        setFixedSize(ui::twipsToPixels(255), ui::twipsToPixels(255));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The pictures are made at twice the icon's side and scaled down into contentsRect with
        // smooth filtering.
        painter.drawPixmap(contentsRect(), m_picture);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The command runs only when the left button is released inside the icon, so pressing and
        // then dragging off the icon cancels the command, as a button does.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_command();
    }

private:
    QPixmap m_picture;
    std::function<void()> m_command;
};

// While an icon's command runs, its toolbar button shows pressed and the icon a border.
class IconPress {
public:
    // The pressed look starts on construction and ends in the destructor, so it also ends if the
    // command returns early or throws.
    IconPress(QToolButton* button, QFrame* icon) : m_button(button), m_icon(icon)
    {
        m_button->setDown(true);
        m_icon->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    ~IconPress() { release(); }
    void release()
    {
        // The button is set to null after the first release, so the destructor does nothing after
        // an explicit release().
        if (!m_button)
            return;
        m_icon->setFrameStyle(QFrame::NoFrame);
        m_button->setDown(false);
        m_button = nullptr;
    }
    // Copying is deleted so that two objects never release the same button and icon.
    IconPress(const IconPress&) = delete;
    IconPress& operator=(const IconPress&) = delete;

private:
    QToolButton* m_button;
    QFrame* m_icon;
};

QAction* namedAction(QMenu* menu, const QString& caption, const QString& name)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

QMenu* namedMenu(QMenuBar* bar, const QString& caption, const QString& name)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    // The menu's own action gets the same name as the menu, so both can be looked up by it.
    menu->menuAction()->setObjectName(name);
    return menu;
}

} // namespace

MDIForm1::MDIForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(kTitle);
    setContextMenuPolicy(Qt::NoContextMenu);

    m_workspace = new Workspace(this);
    m_workspace->setObjectName(QStringLiteral("workspace"));
    setCentralWidget(m_workspace);
    // The workspace is handed to ui::Screens here, before any screen is shown.
    Screens::setWorkspace(m_workspace);

    buildMenus();
    buildToolbar();

    m_offlineStatus = new QLabel(this);
    m_offlineStatus->setObjectName(QStringLiteral("lblOfflineStatus"));
    m_offlineStatus->hide();
    statusBar()->addPermanentWidget(m_offlineStatus);
    m_offline = new OfflineDesk(this);
    connect(m_offline, &OfflineDesk::offlineChanged, this, &MDIForm1::showOfflineState);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->geometry().size());
    // The window is sized to the primary screen before being maximised, so leaving the maximised
    // state keeps the size of the whole screen.
    setWindowState(Qt::WindowMaximized);
}

void MDIForm1::buildMenus()
{
    // The bar's access keys stay active over every screen in the workspace, so the
    // screens' own buttons use other letters (C, F, P, T, H and X are taken here).
    QMenuBar* bar = menuBar();
    QMenu* client = namedMenu(bar, QStringLiteral("&Client"), QStringLiteral("mnuclient"));
    connect(namedAction(client, QStringLiteral("&Add Client"), QStringLiteral("submnuAddclient")), &QAction::triggered,
            this, &MDIForm1::addClientCommand);
    connect(namedAction(client, QStringLiteral("&Search Client"), QStringLiteral("submnusearch")), &QAction::triggered,
            this, &MDIForm1::searchClientCommand);
    connect(namedAction(client, QStringLiteral("&Import Clients…"), QStringLiteral("submnuImport")),
            &QAction::triggered, this, &MDIForm1::importClientsCommand);
    client->addSeparator();
    m_savedSearches = client->addMenu(QStringLiteral("Sa&ved Searches"));
    m_savedSearches->setObjectName(QStringLiteral("mnuSavedSearches"));
    m_savedSearches->menuAction()->setObjectName(QStringLiteral("mnuSavedSearches"));
    // The submenu is cleared and refilled from the database every time it is about to open.
    connect(m_savedSearches, &QMenu::aboutToShow, this, &MDIForm1::fillSavedSearches);
    connect(namedAction(client, QStringLiteral("&Export Follow-ups…"), QStringLiteral("submnuExportFollowUps")),
            &QAction::triggered, this, &MDIForm1::exportFollowUpsCommand);
    m_calendarFeed =
        namedAction(client, QStringLiteral("&Keep Calendar File Up to Date…"), QStringLiteral("submnuCalendarFeed"));
    m_calendarFeed->setCheckable(true);
    connect(m_calendarFeed, &QAction::triggered, this, &MDIForm1::calendarFeedCommand);
    m_synchronise = namedAction(client, QStringLiteral("Sy&nchronise Now"), QStringLiteral("submnuSynchronise"));
    connect(m_synchronise, &QAction::triggered, this, &MDIForm1::synchroniseCommand);
    m_resetCopy = namedAction(client, QStringLiteral("&Reset Local Copy…"), QStringLiteral("submnuResetCopy"));
    connect(m_resetCopy, &QAction::triggered, this, [this] { m_offline->resetCopy(); });
    // The enabled and checked states are worked out each time the Client menu opens. The calendar
    // item is checked only when a feed exists and has a folder set for the current user.
    connect(client, &QMenu::aboutToShow, this, [this] {
        m_synchronise->setEnabled(OfflineDesk::keepsCopy());
        m_resetCopy->setEnabled(OfflineDesk::keepsCopy());
        const CalendarFeed* feed = programCalendarFeed();
        m_calendarFeed->setEnabled(feed != nullptr);
        m_calendarFeed->setChecked(feed && !feed->folder().isEmpty());
    });

    QAction* followUps = bar->addAction(QStringLiteral("Today's &Followups"));
    followUps->setObjectName(QStringLiteral("mnuevents"));
    connect(followUps, &QAction::triggered, this, &MDIForm1::followUpsCommand);

    QAction* pipeline = bar->addAction(QStringLiteral("&Pipeline"));
    pipeline->setObjectName(QStringLiteral("mnuPipeline"));
    connect(pipeline, &QAction::triggered, this, [] { Screens::show(ui::Screen::Pipeline); });

    m_tools = namedMenu(bar, QStringLiteral("&Tools"), QStringLiteral("mnuTools"));
    connect(namedAction(m_tools, QStringLiteral("&Options"), QStringLiteral("submnuOptions")), &QAction::triggered,
            this, [this] { showAdministration(ui::Screen::Options); });
    connect(namedAction(m_tools, QStringLiteral("&User Accounts"), QStringLiteral("submnuUseraccounts")),
            &QAction::triggered, this, [this] { showAdministration(ui::Screen::UserAccounts); });
    connect(namedAction(m_tools, QStringLiteral("&Deleted Clients…"), QStringLiteral("submnuDeletedClients")),
            &QAction::triggered, this, [this] { showAdministration(ui::Screen::DeletedClients); });
    connect(namedAction(m_tools, QStringLiteral("&Back Up Database…"), QStringLiteral("submnuBackup")),
            &QAction::triggered, this, [this] {
                if (!refusedOffline(QStringLiteral("Backing up the database")))
                    admin::backUpDatabaseCommand(this);
            });
    connect(namedAction(m_tools, QStringLiteral("&Restore…"), QStringLiteral("submnuRestore")), &QAction::triggered,
            this, [this] {
                if (!refusedOffline(QStringLiteral("Restoring the database")))
                    admin::restoreDatabaseCommand(this);
            });

    QMenu* help = namedMenu(bar, QStringLiteral("&Help"), QStringLiteral("mnuHelp"));
    connect(namedAction(help, QStringLiteral("&About"), QStringLiteral("submnuAbout")), &QAction::triggered, this,
            [] { Screens::show(ui::Screen::About); });

    QMenu* exit = namedMenu(bar, QStringLiteral("E&xit"), QStringLiteral("mnuExit"));
    connect(namedAction(exit, QStringLiteral("&Logout"), QStringLiteral("mnuLogout")), &QAction::triggered, this,
            &MDIForm1::logoutCommand);
    connect(namedAction(exit, QStringLiteral("&Close"), QStringLiteral("mnuclose")), &QAction::triggered, this,
            [] { endProgram(); });
}

void MDIForm1::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setFixedHeight(ui::twipsToPixels(420));
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    // The icons keep their own places at the start of the toolbar; the captioned
    // buttons follow them.
    auto* iconStrip = new QWidget(m_toolbar);
    const int side = ui::twipsToPixels(255);
    // The strip's width is the third icon's left edge (1080) plus its width (255) plus 165 twips,
    // a margin equal to the first icon's left edge. The extra 2 pixels of height allow for the
    // icons' 1-pixel top offset.
    iconStrip->setFixedSize(ui::twipsToPixels(1080 + 255 + 165), side + 2);
    const int top = 1;
    m_icons[0] = new ToolbarIcon(
        QStringLiteral("Picture1"), QStringLiteral("Add Client"), artwork::addClientIcon(side * 2),
        [this] { addClientIconCommand(); }, iconStrip);
    m_icons[1] = new ToolbarIcon(
        QStringLiteral("Picture2"), QStringLiteral("Search Client"), artwork::searchClientIcon(side * 2),
        [this] { searchClientIconCommand(); }, iconStrip);
    m_icons[2] = new ToolbarIcon(
        QStringLiteral("Picture3"), QStringLiteral("Today's Followups"), artwork::followUpsIcon(side * 2),
        [this] { followUpsIconCommand(); }, iconStrip);
    // These left edges are in twips and are converted when each icon is moved.
    const int lefts[] = {165, 615, 1080};
    for (int i = 0; i < 3; ++i)
        m_icons[i]->move(ui::twipsToPixels(lefts[i]), top);
    m_toolbar->addWidget(iconStrip);

    // Buttons 1, 3 and 5 separate; 2, 4 and 6 show the captions and run nothing.
    const QString captions[] = {QStringLiteral("Add Client"), QStringLiteral("Search Client"),
                                QStringLiteral("Today's Schedule")};
    // Odd numbers add a separator and a null entry, so m_buttons.at(number - 1) always matches the
    // number. For even numbers, number / 2 - 1 picks captions 0, 1 and 2 for buttons 2, 4 and 6.
    for (int number = 1; number <= 6; ++number) {
        if (number % 2 == 1) {
            m_toolbar->addSeparator();
            m_buttons.append(nullptr);
            continue;
        }
        auto* button = new QToolButton(m_toolbar);
        button->setObjectName(QStringLiteral("Toolbar1Button%1").arg(number));
        button->setText(captions[number / 2 - 1]);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_toolbar->addWidget(button);
        m_buttons.append(button);
    }
}

QToolButton* MDIForm1::toolbarButton(int number) const
{
    // This returns null for numbers outside 1 to m_buttons.size(). For odd numbers it returns the
    // stored null, because those places are separators.
    if (number < 1 || number > m_buttons.size())
        return nullptr;
    return m_buttons.at(number - 1);
}

void MDIForm1::setToolsEnabled(bool enabled)
{
    // The items themselves follow the menu, so no shortcut or programmatic trigger
    // can open an administration screen for a Normal User.
    m_tools->menuAction()->setEnabled(enabled);
    for (QAction* item : m_tools->actions())
        item->setEnabled(enabled);
}

void MDIForm1::addClientCommand()
{
    Screens::show(kAdd);
    Screens::hide(kSearch);
    Screens::hide(kResults);
}

void MDIForm1::importClientsCommand()
{
    // Administrators are the users the Tools menu is open to.
    auto* screen = new clients::frmImport(m_tools->menuAction()->isEnabled(), this);
    // With WA_DeleteOnClose set, the import screen deletes itself once closed, so repeated imports
    // do not pile up dialogs under this window.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    Screens::runModal(screen);
}

void MDIForm1::addClientIconCommand()
{
    // Button 2 carries the "Add Client" caption and is shown pressed together with the first icon
    // until this function returns.
    IconPress press(toolbarButton(2), m_icons[0]);
    addClientCommand();
}

void MDIForm1::searchClientCommand()
{
    Screens::show(kSearch);
    Screens::hide(kResults);
    // The results screen is closed as well as hidden, so the next search builds it anew.
    Screens::close(kResults);
    Screens::hide(kAdd);
}

void MDIForm1::searchClientIconCommand()
{
    IconPress press(toolbarButton(4), m_icons[1]);
    // Unlike the menu item, the icon always brings an empty search screen.
    Screens::close(kSearch);
    searchClientCommand();
}

void MDIForm1::followUpsCommand()
{
    Screens::hide(kResults);
    Screens::close(kResults);
    Screens::hide(kAdd);
    Screens::hide(kSearch);
    // The follow-ups screen is closed before being shown modally, so it always opens fresh for
    // today.
    Screens::close(kFollowUps);
    Screens::showModal(kFollowUps);
}

void MDIForm1::followUpsIconCommand()
{
    IconPress press(toolbarButton(6), m_icons[2]);
    Screens::hide(kResults);
    Screens::close(kResults);
    Screens::hide(kAdd);
    Screens::hide(kSearch);
    // Released before the modal screen, which holds the rest of the command.
    press.release();
    Screens::close(kFollowUps);
    Screens::showModal(kFollowUps);
}

void MDIForm1::fillSavedSearches()
{
    // Clearing first stops the entries from adding up over repeated openings.
    m_savedSearches->clear();
    std::vector<data::SavedSearch> searches;
    // If reading fails, searches stays empty and the menu shows only the disabled placeholder.
    ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        searches = data::readSavedSearches(connection, data::CurrentUser().userName);
    });
    if (searches.empty()) {
        m_savedSearches->addAction(QStringLiteral("(none saved: use Save Search… on the search screen)"))
            ->setEnabled(false);
        return;
    }
    for (const data::SavedSearch& saved : searches) {
        QAction* item = m_savedSearches->addAction(search::savedSearchCaption(saved));
        // Each item captures its own copy of saved, so it still runs its search after the loop has
        // ended.
        connect(item, &QAction::triggered, this, [this, saved] {
            Screens::hide(kResults);
            Screens::close(kResults);
            search::runSavedSearch(this, saved);
        });
    }
}

void MDIForm1::exportFollowUpsCommand()
{
    search::exportFollowUpsCommand(this, search::recentAndComingFollowUps());
}

void MDIForm1::calendarFeedCommand(bool on)
{
    // The action is checkable, so on is the checked state Qt has just set. Unchecking turns the
    // feed off.
    CalendarFeed* feed = programCalendarFeed();
    if (!feed)
        return;
    if (!on) {
        feed->turnOff();
        ui::MessageBox::show(this, QStringLiteral("The calendar file is no longer kept up to date; the file itself "
                                                  "stays where it is."));
        return;
    }
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Folder for the follow-ups calendar file"));
    if (folder.isEmpty() || !feed->keepIn(this, folder)) {
        // Qt has already checked the item, so it is unchecked again when the folder dialog is
        // cancelled or keepIn() refuses the folder.
        m_calendarFeed->setChecked(false);
        return;
    }
    ui::MessageBox::show(this, QStringLiteral("%1 is kept up to date from now on. Subscribe to it in your calendar "
                                              "program; changes show within minutes.")
                                   .arg(QDir::toNativeSeparators(feed->filePath())));
}

void MDIForm1::synchroniseCommand()
{
    m_offline->synchronise(false);
}

namespace {

// The screens that change what the whole team shares: they write to the server only.
const QList<ui::Screen> kAdministration{ui::Screen::Options, ui::Screen::UserAccounts, ui::Screen::DeletedClients};

QString administrationName(ui::Screen screen)
{
    switch (screen) {
    case ui::Screen::Options:
        return QStringLiteral("Options (statuses, cities and the team's settings)");
    case ui::Screen::UserAccounts:
        return QStringLiteral("User Accounts");
    case ui::Screen::DeletedClients:
        return QStringLiteral("Deleted Clients");
    default:
        // Screens with no wording of their own here fall back to ui::screenName.
        return ui::screenName(screen);
    }
}

} // namespace

void MDIForm1::showAdministration(ui::Screen screen)
{
    if (!refusedOffline(administrationName(screen)))
        Screens::show(screen);
}

bool MDIForm1::refusedOffline(const QString& what)
{
    // The function returns false while online, and callers then go ahead with the command.
    if (!data::offline::isWorkingOffline())
        return false;
    ui::MessageBox::show(this, QStringLiteral("%1 is not available while this desk works offline (since %2): it "
                                              "changes what the whole team shares, which lives on the server. It "
                                              "is available again once the server answers and this desk has "
                                              "synchronised.")
                                   .arg(what, offlineSinceText()));
    return true;
}

void MDIForm1::showOfflineState(bool offline)
{
    if (!offline) {
        setWindowTitle(kTitle);
        m_offlineStatus->hide();
        m_offlineStatus->clear();
        // The message leaves the status bar after 10 seconds.
        statusBar()->showMessage(QStringLiteral("Back online: this desk is in step with the server."), 10 * 1000);
        return;
    }
    const QString since = offlineSinceText();
    setWindowTitle(QStringLiteral("%1 (offline since %2)").arg(kTitle, since));
    m_offlineStatus->setText(QStringLiteral("Working offline since %1").arg(since));
    m_offlineStatus->show();
    // Nothing open may write the team's lists to the copy, where they would never reach the server.
    bool closedAny = false;
    for (ui::Screen screen : kAdministration) {
        // Whether any screen was open is read before each close. Once closedAny is true, isOpen is
        // no longer called, but every screen is still closed.
        closedAny = closedAny || Screens::isOpen(screen);
        Screens::close(screen);
    }
    ui::MessageBox::show(this, QStringLiteral("The server cannot be reached, so Quorvendale works offline since %1, "
                                              "on this desk's own copy of your clients. You can search, edit, add "
                                              "clients and interactions and see your follow-ups as usual; the "
                                              "changes are sent to the server as soon as it answers again.%2")
                                   .arg(since, closedAny ? QStringLiteral("\n\nThe administration screens were "
                                                                          "closed: they are not available offline.")
                                                         : QString()));
}

void MDIForm1::logoutCommand()
{
    for (ui::Screen screen :
         {kSearch, kResults, kAdd, kFollowUps, ui::Screen::Options, ui::Screen::UserAccounts, ui::Screen::Pipeline})
        Screens::close(screen);
    // The offline desk is stopped before the window hides. It starts again from
    // firstActivationCheck after the next login.
    m_offline->stop();
    hide();
    // The login screen is closed first, so it is shown anew rather than as it was left.
    Screens::close(ui::Screen::Login);
    Screens::show(ui::Screen::Login);
    // Reminders and the calendar feed stop so that they no longer act for the user who logged out.
    // The next first activation starts them for whoever logs in.
    if (FollowUpReminders* reminders = programReminders())
        reminders->stop();
    if (CalendarFeed* feed = programCalendarFeed())
        feed->stop();
}

void MDIForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only activation changes that leave this window active go further.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // Cleared at once so that activations arriving before the check runs do nothing.
    if (!data::CurrentUser().firstActivation)
        return;
    data::CurrentUser().firstActivation = false;
    // Run after the activation has settled: the check may open a modal screen.
    QMetaObject::invokeMethod(this, &MDIForm1::firstActivationCheck, Qt::QueuedConnection);
}

void MDIForm1::firstActivationCheck()
{
    // Today's follow-ups are counted on a copy brought up to date first.
    m_offline->startAfterLogin();
    qint64 dueToday = 0;
    const bool counted = ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        dueToday = data::countFollowUpsOn(connection, core::Clock::today());
    });
    // Reminders run from each login to its logout, for the user who logged in.
    if (FollowUpReminders* reminders = programReminders())
        reminders->start(data::CurrentUser().userName);
    if (CalendarFeed* feed = programCalendarFeed())
        feed->start(data::CurrentUser().userName);
    // Today's follow-ups open only when the count was read without a failure and is not zero.
    if (counted && dueToday != 0)
        Screens::showModal(kFollowUps);
}

void MDIForm1::closeEvent(QCloseEvent* event)
{
    // The window stays as it is; the program ends around it.
    event->ignore();
    endProgram();
}

} // namespace app
