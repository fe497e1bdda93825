#pragma once

#include <QString>

class QWidget;

namespace admin {

// The Tools menu's "Back Up Database…" and "Restore…": each asks for a file, works
// with a progress dialog and tells the user how it ended. Restoring asks for a
// confirmation first and closes the working screens afterwards, so nothing shows
// the replaced data.
void backUpDatabaseCommand(QWidget* parent);
void restoreDatabaseCommand(QWidget* parent);

// The same without the file dialogs, for a chosen file; true when done.
bool backUpTo(QWidget* parent, const QString& path);
bool restoreFrom(QWidget* parent, const QString& path);

} // namespace admin
