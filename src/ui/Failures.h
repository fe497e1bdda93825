#pragma once

#include <functional>

class QWidget;

namespace data {
class DbError;
}

namespace ui {

// Runs one handler's database work under a wait cursor. A failure of the database
// layer is shown in a message box, in the program's words where the kind of failure
// is known and always with the driver's text; the shared connection is left closed
// after a failure (a kept server connection is dropped, so the next action connects
// afresh). Returns true when the work finished without a failure.
bool runReportingFailures(QWidget* parent, const std::function<void()>& work);

// The message box for one failure of the database layer.
void showDatabaseFailure(QWidget* parent, const data::DbError& error);

} // namespace ui
