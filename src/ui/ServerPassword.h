#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace ui {

// Lets the data layer ask the user for the database server's password when neither
// the data source nor libpq's password file gives one. The answer lives in memory
// for the rest of the run only.
void installServerPasswordPrompt();

// The question itself; nothing when the user cancels it.
std::optional<QString> askServerPassword(QWidget* parent, const QString& user, const QString& server);

} // namespace ui
