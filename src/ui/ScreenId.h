#pragma once

#include <QString>
#include <optional>

namespace ui {

// Every screen the registry (ui::Screens) loads, shows and closes.
enum class Screen {
    Search,
    Results,
    Pipeline,
    AddClient,
    Options,
    UserAccounts,
    About,
    Login,
    MainWindow,
    TodaysEvents,
    DeletedClients,
};

// The screen's object name, which its window carries (and tests find it by).
QString screenName(Screen screen);
// The screen of that object name, if any.
std::optional<Screen> screenNamed(const QString& name);

} // namespace ui
