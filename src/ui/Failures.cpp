#include "ui/Failures.h"

#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "ui/MessageBox.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {
namespace {

// Database work blocks the window (a busy wait for another program's lock can take
// seconds), so the pointer says so from the start; it is back before any message.
class WaitCursor {
public:
    WaitCursor() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void restore()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
        m_shown = false;
    }

private:
    bool m_shown;
};

} // namespace

void showDatabaseFailure(QWidget* parent, const data::DbError& error)
{
    const QString explained = data::failureMessage(error.failure());
    if (explained.isEmpty())
        MessageBox::error(parent, QStringLiteral("The database reported an error:\n%1").arg(error.message()));
    else
        MessageBox::error(parent, explained, error.message());
}

bool runReportingFailures(QWidget* parent, const std::function<void()>& work)
{
    WaitCursor waiting;
    try {
        work();
        return true;
    } catch (const data::MissingRowError& error) {
        data::discardConnection();
        waiting.restore();
        MessageBox::show(parent, error.message());
    } catch (const data::DbError& error) {
        data::discardConnection();
        waiting.restore();
        showDatabaseFailure(parent, error);
    }
    return false;
}

} // namespace ui
