/*
 * Maps each Screen to the object name its window carries, and a name back to its screen.
 * screenNamed tries every screen against screenName, so the two directions cannot disagree.
 */
#include "ui/ScreenId.h"

namespace ui {

QString screenName(Screen screen)
{
    switch (screen) {
    case Screen::Search:
        return QStringLiteral("frmSearch");
    case Screen::Results:
        return QStringLiteral("frmResults");
    case Screen::Pipeline:
        return QStringLiteral("frmPipeline");
    case Screen::AddClient:
        return QStringLiteral("frmAdd");
    case Screen::Options:
        return QStringLiteral("frmOptions");
    case Screen::UserAccounts:
        return QStringLiteral("frmUserAccounts");
    case Screen::About:
        return QStringLiteral("frmAbout");
    case Screen::Login:
        return QStringLiteral("frmUser");
    case Screen::MainWindow:
        return QStringLiteral("MDIForm1");
    case Screen::TodaysEvents:
        return QStringLiteral("frmTodaysevents");
    case Screen::DeletedClients:
        return QStringLiteral("frmDeletedClients");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

std::optional<Screen> screenNamed(const QString& name)
{
    // Every screen must appear here; one left out could never be found by name.
    for (Screen screen :
         {Screen::Search, Screen::Results, Screen::Pipeline, Screen::AddClient, Screen::Options, Screen::UserAccounts,
          Screen::About, Screen::Login, Screen::MainWindow, Screen::TodaysEvents, Screen::DeletedClients}) {
        if (screenName(screen) == name)
            return screen;
    }
    return std::nullopt;
}

} // namespace ui
