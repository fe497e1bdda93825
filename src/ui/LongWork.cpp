#include "ui/LongWork.h"

#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/StatementWatch.h"
#include "ui/Failures.h"
#include "ui/MessageBox.h"
#include "ui/Progress.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <exception>

namespace ui {
namespace {

// The screen is not redrawn more often than this while the work reports.
constexpr int kRefreshMs = 50;
// The bar counts in thousandths, so any total fits the dialog's int range.
constexpr int kBarSteps = 1000;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Holds back input to the windows that were open when the work started, as a modal
// dialog does, while painting and timers go on. Windows opened meanwhile (the
// progress dialog, a question the work needs answered) take input as usual.
class InputHold : public QObject {
public:
    InputHold()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                m_held.insert(window);
        qApp->installEventFilter(this);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserInput(event->type()) || !watched->isWidgetType())
            return false;
        if (!m_held.contains(static_cast<QWidget*>(watched)->window()))
            return false;
        event->ignore();
        return true;
    }

private:
    QSet<QWidget*> m_held;
};

} // namespace

LongWork::LongWork(QWidget* parent, const QString& text, Cancelling cancelling)
    : m_parent(parent), m_text(text), m_cancelling(cancelling)
{
}

LongWork::~LongWork()
{
    delete m_dialog.data();
}

void LongWork::runOnWorker(const std::function<void(WorkReport&)>& work)
{
    const BusyCursor busy;
    const InputHold hold;
    QEventLoop loop;
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &loop, [this] { showDialog(); });
    showTimer.start(kShowAfterMs);
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, &loop, [this] { showProgress(); });
    refresh.start(kRefreshMs);

    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work(m_report);
        } catch (...) {
            failure = std::current_exception();
        }
        // The thread's connection goes with the thread; the window's stays as it was.
        data::releaseThreadConnection();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    m_worker = worker.get_id();
    loop.exec();
    worker.join();
    delete m_dialog.data();
    if (failure)
        std::rethrow_exception(failure);
}

void LongWork::showDialog()
{
    if (m_dialog)
        return;
    m_dialog = new QProgressDialog(m_text, QString(), 0, kBarSteps, m_parent);
    m_dialog->setObjectName(QStringLiteral("dlgProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Quorvendale"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    // Cancel asks the work to stop; the dialog stays until it has.
    QObject::disconnect(m_dialog, &QProgressDialog::canceled, m_dialog, &QProgressDialog::cancel);
    if (m_cancelling == NotCancellable) {
        m_dialog->setCancelButton(nullptr);
    } else {
        m_cancel = new QPushButton(QStringLiteral("Cancel"));
        m_cancel->setObjectName(QStringLiteral("cmdCancel"));
        m_dialog->setCancelButton(m_cancel);
        QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog, [this] { cancel(); });
    }
    showProgress();
    m_dialog->show();
}

void LongWork::showProgress()
{
    if (!m_dialog)
        return;
    const qint64 total = m_report.m_total;
    if (total <= 0) {
        // A moving bar for work of unknown length.
        m_dialog->setMaximum(0);
        return;
    }
    m_dialog->setMaximum(kBarSteps);
    const qint64 done = std::clamp<qint64>(m_report.m_done, 0, total);
    m_dialog->setValue(static_cast<int>(done * kBarSteps / total));
}

void LongWork::cancel()
{
    if (m_cancelling == NotCancellable || m_report.m_cancelled)
        return;
    m_report.m_cancelled = true;
    if (m_cancelling == CancellableAtOnce)
        data::interruptStatements(m_worker);
    if (m_dialog)
        m_dialog->setLabelText(QStringLiteral("Stopping…"));
    if (m_cancel)
        m_cancel->setEnabled(false);
}

bool saveReportingFailures(QWidget* parent, const std::function<void()>& save)
{
    bool cancelled = false;
    const bool saved = runReportingFailures(parent, [&] {
        LongWork work(parent, QStringLiteral("Saving…"), LongWork::CancellableAtOnce);
        try {
            work.run([&save](WorkReport&) { save(); });
        } catch (const data::DbError&) {
            // Cut short by Cancel: the transaction was rolled back with the link.
            if (!work.wasCancelled())
                throw;
            cancelled = true;
        }
    });
    if (cancelled)
        MessageBox::show(parent, QStringLiteral("The save was cancelled; nothing was saved."));
    return saved && !cancelled;
}

} // namespace ui
