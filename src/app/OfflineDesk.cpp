#include "app/OfflineDesk.h"

#include "app/OfflineLogin.h"
#include "app/frmDeletedWhileEdited.h"
#include "app/frmSyncConflicts.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/offline/LocalCopy.h"
#include "data/offline/OfflineMode.h"
#include "data/offline/Synchronise.h"
#include "ui/Failures.h"
#include "ui/LongWork.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <stdexcept>

namespace app {
namespace {

// The user stopped the synchronisation at one of its questions: the work ends there,
// and what it had not yet sent waits for the next one.
class SyncStopped : public std::runtime_error {
public:
    SyncStopped() : std::runtime_error("synchronisation stopped by the user") {}
};

// Runs a question on the window's thread and waits for its answer (the window keeps
// its event loop running while long work runs elsewhere).
template <typename Answer> Answer askOnWindowThread(const std::function<Answer()>& ask)
{
    if (QThread::currentThread() == qApp->thread())
        return ask();
    Answer answer{};
    QMetaObject::invokeMethod(
        qApp, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}

template <typename Dialog, typename Answers, typename Cases>
Answers askWithDialog(QWidget* parent, const Cases& cases, Answers (Dialog::*read)() const)
{
    if (cases.empty())
        return Answers(std::vector<typename Answers::value_type::value_type>());
    return askOnWindowThread<Answers>([&] {
        auto* dialog = new Dialog(cases, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        ui::Screens::runModal(dialog);
        const Answers answers = (dialog->*read)();
        dialog->deleteLater();
        return answers;
    });
}

data::offline::SyncDecisions decisionsAskedOf(QWidget* parent)
{
    data::offline::SyncDecisions decisions;
    decisions.resolveConflicts = [parent](const std::vector<data::offline::FieldConflict>& conflicts) {
        const auto answers = askWithDialog(parent, conflicts, &frmSyncConflicts::resolutions);
        if (!answers)
            throw SyncStopped();
        return *answers;
    };
    decisions.restoreDeleted = [parent](const std::vector<data::offline::DeletedWhileEdited>& clients) {
        const auto answers = askWithDialog(parent, clients, &frmDeletedWhileEdited::restores);
        if (!answers)
            throw SyncStopped();
        return *answers;
    };
    return decisions;
}

data::offline::SyncProgress progressOf(ui::WorkReport& report)
{
    return [&report](qint64 done, qint64 total) {
        report.setTotal(total);
        report.advanceTo(done);
        return !report.cancelled();
    };
}

QString syncSummary(const data::offline::SyncOutcome& outcome)
{
    QStringList parts;
    parts << QStringLiteral("%1 changed client(s) sent to the server").arg(outcome.changesSent);
    if (outcome.clientsAdded != 0)
        parts << QStringLiteral("%1 new client(s) got their own number").arg(outcome.clientsAdded);
    if (outcome.conflictsResolved != 0)
        parts << QStringLiteral("%1 field(s) changed on both sides settled").arg(outcome.conflictsResolved);
    parts << QStringLiteral("%1 client(s) brought from the server").arg(outcome.pulled.clientsChanged);
    return QStringLiteral("This desk is in step with the server: %1.").arg(parts.join(QStringLiteral(", ")));
}

QString resetQuestion(qint64 pending)
{
    const QString again = QStringLiteral(" Until your next login on the server, this desk cannot be used offline.");
    if (pending == 0)
        return QStringLiteral("Reset this desk's copy of the clients? It is removed and made again from the server.") +
               again;
    return QStringLiteral("%1 client(s) changed on this desk have not reached the server yet, and resetting this "
                          "desk's copy of the clients loses those changes. Synchronise first to keep them.\n\nReset "
                          "the copy anyway?")
               .arg(pending) +
           again;
}

} // namespace

OfflineDesk::OfflineDesk(QWidget* window, const Timing& timing) : QObject(window), m_window(window), m_timing(timing)
{
    m_reconnect.setInterval(m_timing.reconnectCheckMs);
    connect(&m_reconnect, &QTimer::timeout, this, &OfflineDesk::lookForServer);
    m_pull.setInterval(m_timing.pullEveryMs);
    connect(&m_pull, &QTimer::timeout, this, [this] {
        if (mayRunLongWorkNow() && !data::offline::isWorkingOffline())
            refresh();
    });
    // Any thread may find the server gone; the window hears of it on its own.
    QPointer<OfflineDesk> self(this);
    data::offline::setOfflineHandler([self](bool offline) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, offline] {
                if (self)
                    self->followMode(offline);
            },
            Qt::QueuedConnection);
    });
}

OfflineDesk::~OfflineDesk()
{
    data::offline::setOfflineHandler({});
    if (m_look.joinable())
        m_look.join();
}

bool OfflineDesk::keepsCopy()
{
    return !data::offline::localCopyForFallback().isEmpty();
}

void OfflineDesk::startAfterLogin()
{
    if (!keepsCopy())
        return;
    // Offline from the start: the handler has told the window already.
    if (data::offline::isWorkingOffline())
        return;
    m_pull.start();
    refresh();
}

void OfflineDesk::refresh()
{
    // Changes the desk kept from an earlier offline spell (the program was closed, or
    // the person logged out, before the server answered) go first.
    qint64 pending = 0;
    try {
        pending = data::offline::pendingChangeCount(data::offline::localCopyForFallback());
    } catch (const data::DbError&) {
        // A copy that cannot be read is left to the pull, which makes it afresh when it can.
    }
    if (pending != 0) {
        synchronise(true);
        return;
    }
    // Quiet: a fault of the server's shows in the user's own work soon enough, and the
    // copy stays as the last pull left it.
    pull(true);
}

void OfflineDesk::stop()
{
    m_pull.stop();
    m_reconnect.stop();
    data::offline::setLocalCopyForFallback(QString());
    data::offline::leaveOfflineMode();
}

void OfflineDesk::followMode(bool offline)
{
    m_toldAutomaticFailure = false;
    if (offline) {
        m_pull.stop();
        m_reconnect.start();
    } else {
        m_reconnect.stop();
        if (keepsCopy())
            m_pull.start();
    }
    emit offlineChanged(offline);
}

bool OfflineDesk::mayRunLongWorkNow() const
{
    // Never over a question the user is answering, nor inside other long work.
    return !m_busy && QApplication::activeModalWidget() == nullptr && m_window && m_window->isVisible();
}

void OfflineDesk::lookForServer()
{
    if (!data::offline::isWorkingOffline() || m_looking)
        return;
    if (m_look.joinable())
        m_look.join();
    m_looking = true;
    const int timeout = m_timing.connectTimeoutSeconds;
    // A server that is gone can take the whole timeout to say so: off the window's thread.
    m_look = std::thread([this, timeout] {
        const bool answers = data::offline::serverAcceptsConnections(timeout);
        QMetaObject::invokeMethod(
            this, [this, answers] { serverLooked(answers); }, Qt::QueuedConnection);
    });
}

void OfflineDesk::serverLooked(bool answers)
{
    m_looking = false;
    if (answers && data::offline::isWorkingOffline() && mayRunLongWorkNow())
        synchronise(true);
}

bool OfflineDesk::synchronise(bool automatic)
{
    const QString copy = data::offline::localCopyForFallback();
    if (copy.isEmpty()) {
        ui::MessageBox::show(m_window, QStringLiteral("This desk keeps no copy of a team server's clients, so there "
                                                      "is nothing to synchronise."));
        return false;
    }
    if (m_busy)
        return false;
    m_busy = true;
    std::optional<data::offline::SyncOutcome> outcome;
    bool stopped = false;
    const auto work = [&] {
        ui::LongWork longWork(m_window, QStringLiteral("Synchronising this desk with the server…"),
                              ui::LongWork::Cancellable);
        try {
            outcome = longWork.run([&](ui::WorkReport& report) {
                // The copy must never stand in for the server here.
                const data::offline::ServerOnlyScope serverOnly;
                return data::offline::synchronise(copy, decisionsAskedOf(m_window), progressOf(report));
            });
        } catch (const SyncStopped&) {
            stopped = true;
        }
    };
    bool ran = false;
    if (automatic) {
        // The server answered a look but may be gone again: then the desk simply stays
        // offline and looks again later.
        try {
            work();
            ran = true;
        } catch (const data::DbError& error) {
            data::discardConnection();
            // Told once while offline: the look runs again and again meanwhile.
            if (!isServerUnreachable(error) && !m_toldAutomaticFailure) {
                m_toldAutomaticFailure = true;
                ui::showDatabaseFailure(m_window, error);
            }
        }
    } else {
        ran = ui::runReportingFailures(m_window, work);
    }
    m_busy = false;
    if (!ran)
        return false;
    if (stopped || !outcome || outcome->cancelled) {
        ui::MessageBox::show(m_window, QStringLiteral("The synchronisation was stopped. What reached the server "
                                                      "stays there; the rest is sent at the next synchronisation."));
        return false;
    }
    data::offline::leaveOfflineMode();
    if (!automatic)
        ui::MessageBox::show(m_window, syncSummary(*outcome));
    return true;
}

bool OfflineDesk::resetCopy()
{
    const QString copy = data::offline::localCopyForFallback();
    if (copy.isEmpty()) {
        ui::MessageBox::show(m_window, QStringLiteral("This desk keeps no copy of a team server's clients, so there "
                                                      "is nothing to reset."));
        return false;
    }
    if (data::offline::isWorkingOffline()) {
        ui::MessageBox::show(m_window, QStringLiteral("This desk is working on its copy of the clients while the "
                                                      "server cannot be reached, so the copy cannot be reset now."));
        return false;
    }
    if (m_busy)
        return false;
    qint64 pending = 0;
    try {
        pending = data::offline::pendingChangeCount(copy);
    } catch (const data::DbError&) {
        // A copy that cannot be read holds nothing to warn about: resetting is the cure.
    }
    if (ui::MessageBox::show(m_window, resetQuestion(pending), ui::MessageBox::Buttons::YesNo) !=
        ui::MessageBox::Answer::Yes)
        return false;
    if (!ui::runReportingFailures(m_window, [&] { data::offline::resetLocalCopy(copy); }))
        return false;
    return pull(false);
}

bool OfflineDesk::pull(bool quiet)
{
    const QString copy = data::offline::localCopyForFallback();
    if (copy.isEmpty() || m_busy)
        return false;
    m_busy = true;
    const auto work = [&] {
        ui::LongWork longWork(m_window, QStringLiteral("Bringing this desk's copy of the clients up to date…"),
                              ui::LongWork::Cancellable);
        longWork.run([&](ui::WorkReport& report) {
            const data::offline::ServerOnlyScope serverOnly;
            return data::offline::pullFromServer(copy, progressOf(report));
        });
    };
    bool pulled = false;
    if (quiet) {
        try {
            work();
            pulled = true;
        } catch (const data::DbError&) {
            // The next pull tries again; the user's own work meets the fault if it lasts.
            data::discardConnection();
        }
    } else {
        pulled = ui::runReportingFailures(m_window, work);
    }
    m_busy = false;
    return pulled;
}

} // namespace app
