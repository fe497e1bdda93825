#pragma once

#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>

class QProgressDialog;
class QPushButton;
class QWidget;

namespace ui {

// What work running off the window's thread sees of its progress dialog. Every
// member may be called from that thread while the window reads them.
class WorkReport {
public:
    // 0 means the amount of work is not known (the bar then just moves).
    void setTotal(qint64 total) { m_total = total; }
    void advanceTo(qint64 done) { m_done = done; }
    // The user pressed Cancel: the work stops at its next safe point and undoes what
    // it promised to.
    bool cancelled() const { return m_cancelled; }

private:
    friend class LongWork;
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_cancelled{false};
};

// The one way to run work that may take a while (imports, exports, backups, saves on a
// slow server): it runs on a thread of its own while the window keeps painting and
// its timers keep firing, and input to the window is held back as a modal dialog
// would. A progress dialog appears once the work has taken half a second, with Cancel
// when the work can stop. Database work there uses a connection of its own (see
// data::OpenDBConnection), never the window's.
//
//   ui::LongWork work(this, "Importing clients…", ui::LongWork::Cancellable);
//   const Outcome outcome = work.run([&](ui::WorkReport& report) { ...; return outcome; });
//
// run() returns the work's result, or throws on the window's thread what the work threw.
// The work must not touch widgets: it reads what it needs before and hands back what
// the window shows after.
class LongWork {
public:
    enum Cancelling {
        NotCancellable,
        // The work asks WorkReport::cancelled() between its steps.
        Cancellable,
        // Cancel also gives up at once on the statement the work waits for on a server
        // (data::interruptStatements): for a save that may hang on a server that stopped
        // answering. The work's transaction is then rolled back.
        CancellableAtOnce,
    };
    static constexpr int kShowAfterMs = 500;

    LongWork(QWidget* parent, const QString& text, Cancelling cancelling);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    template <typename Work> auto run(Work&& work) -> std::invoke_result_t<Work, WorkReport&>
    {
        using Result = std::invoke_result_t<Work, WorkReport&>;
        if constexpr (std::is_void_v<Result>) {
            runOnWorker([&work](WorkReport& report) { work(report); });
        } else {
            std::optional<Result> result;
            runOnWorker([&work, &result](WorkReport& report) { result.emplace(work(report)); });
            return std::move(*result);
        }
    }

    // Whether the user pressed Cancel (the work may have finished all the same).
    bool wasCancelled() const { return m_report.cancelled(); }

private:
    void runOnWorker(const std::function<void(WorkReport&)>& work);
    void showDialog();
    void showProgress();
    void cancel();

    QPointer<QWidget> m_parent;
    QString m_text;
    Cancelling m_cancelling;
    WorkReport m_report;
    QPointer<QProgressDialog> m_dialog;
    QPointer<QPushButton> m_cancel;
    std::thread::id m_worker;
};

// A save of the user's typing, run as long work: the window keeps painting while the
// server takes its time, and Cancel gives up at once; a cancelled save saves nothing
// and says so. A failure is reported as ui::runReportingFailures does. The save must
// only call the data layer (no widgets). True when it was saved.
bool saveReportingFailures(QWidget* parent, const std::function<void()>& save);

} // namespace ui
