/*
 * BusyCursor shows the wait cursor from construction until destruction. Progress wraps a
 * window-modal progress dialog whose range is scaled to fit in int. advanceTo moves the bar and
 * returns false once the user cancels.
 */
#include "ui/Progress.h"

#include <QApplication>
#include <QProgressDialog>

namespace ui {

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

Progress::Progress(QWidget* parent, const QString& text, qint64 total, Cancelling cancelling) : m_total(total)
{
    // The dialog counts in int; very large totals are shown in coarser steps.
    while (m_total / m_scale > std::numeric_limits<int>::max())
        m_scale *= 1000;
    m_dialog = new QProgressDialog(text, cancelling == Cancellable ? QStringLiteral("Cancel") : QString(), 0,
                                   static_cast<int>(m_total / m_scale), parent);
    m_dialog->setObjectName(QStringLiteral("dlgProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Quorvendale"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(kShowAfterMs);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    if (cancelling == NotCancellable)
        m_dialog->setCancelButton(nullptr);
    m_dialog->setValue(0);
}

Progress::~Progress()
{
    delete m_dialog.data();
}

bool Progress::advanceTo(qint64 done)
{
    if (!m_dialog)
        return false;
    // With no total, the bar isn't moved, but events are still processed so Cancel can be pressed.
    if (m_total > 0)
        m_dialog->setValue(static_cast<int>(std::min(done, m_total) / m_scale));
    else
        QApplication::processEvents();
    return !m_dialog->wasCanceled();
}

QProgressDialog* Progress::dialog() const
{
    return m_dialog;
}

bool Progress::wasCancelled() const
{
    // A dialog that is already gone counts as cancelled.
    return !m_dialog || m_dialog->wasCanceled();
}

} // namespace ui
