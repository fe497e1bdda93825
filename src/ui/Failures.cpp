#include "ui/Failures.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "ui/MessageBox.h"

namespace ui {

bool runReportingFailures(QWidget* parent, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const data::MissingRowError& error) {
        data::CloseDBConnection();
        MessageBox::show(parent, error.message());
    } catch (const data::DbError& error) {
        data::CloseDBConnection();
        MessageBox::error(parent, QStringLiteral("The database reported an error:\n%1").arg(error.message()));
    }
    return false;
}

} // namespace ui
