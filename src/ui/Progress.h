#pragma once

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace ui {

// The wait cursor for as long as the object lives: for work that keeps the screen
// busy without a way to stop it.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Feedback for work that may take a while (reading many rows, imports, exports,
// backups): the wait cursor at once, and a progress dialog once the work has taken
// longer than half a second, with Cancel when the work can stop halfway.
//
//   ui::Progress progress(this, "Reading clients...", rowCount, ui::Progress::Cancellable);
//   for (...) { ...; if (!progress.advanceTo(done)) break; }
class Progress {
public:
    enum Cancelling { NotCancellable, Cancellable };
    static constexpr int kShowAfterMs = 500;

    // total 0 means the amount of work is not known (the bar then just moves).
    Progress(QWidget* parent, const QString& text, qint64 total, Cancelling cancelling);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Reports the work done so far; keeps the screen answering. Returns false once
    // the user has pressed Cancel: the caller then stops and undoes what it must.
    bool advanceTo(qint64 done);
    bool wasCancelled() const;

    // The dialog, once shown (for tests).
    QProgressDialog* dialog() const;

private:
    BusyCursor m_cursor;
    QPointer<QProgressDialog> m_dialog;
    qint64 m_total;
    int m_scale = 1;
};

} // namespace ui
