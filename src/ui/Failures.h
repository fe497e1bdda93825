#pragma once

#include <functional>

class QWidget;

namespace ui {

// Runs one handler's database work. A failure of the database layer is shown in a
// message box with the driver's text; the shared connection is left closed either
// way. Returns true when the work finished without a failure.
bool runReportingFailures(QWidget* parent, const std::function<void()>& work);

} // namespace ui
