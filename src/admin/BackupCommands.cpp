/*
 * Backs up the database to a file, or replaces it from one, for the Tools menu. Both paths first
 * make sure a server-based target can be reached. They then run the data layer's backup or restore
 * under a progress dialog and report the outcome in a message box. The two command functions only
 * ask for a file and hand it to backUpTo or restoreFrom. A restore also closes the screens showing
 * client data beforehand. Whatever its outcome, it then drops the open connection and the record
 * of checked databases.
 */
#include "admin/BackupCommands.h"

#include "core/Clock.h"
#include "data/backup/Backup.h"
#include "data/engine/Connection.h"
#include "data/engine/DatabaseHooks.h"
#include "ui/Failures.h"
#include "ui/LongWork.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QDir>
#include <QFileDialog>

namespace admin {
namespace {

using ui::MessageBox;

// Builds a file name from the current time and the target's engine: a server target gets ".dump"
// and any other gets ".db". The time is written as yyyy-MM-dd-HHmm, so a backup at 14:05 ends in
// "-1405" before the suffix.
QString suggestedName()
{
    const QString suffix = data::backupTarget().engine == data::BackupEngine::PostgreSqlServer ? QStringLiteral(".dump")
                                                                                               : QStringLiteral(".db");
    return QStringLiteral("quorvendale-") + core::Clock::now().toString(QStringLiteral("yyyy-MM-dd-HHmm")) + suffix;
}

// Runs one piece of work off the window's thread under a progress dialog.
template <typename Work>
data::BackupOutcome withProgress(QWidget* parent, const QString& label, bool cancellable, Work work)
{
    ui::LongWork longWork(parent, label, cancellable ? ui::LongWork::Cancellable : ui::LongWork::NotCancellable);
    // The callback handed to the work takes a permille. A negative value sets the report's total
    // to 0; any other value sets it to 1000, so 250 advances the report a quarter of the way. The
    // callback returns false once the user has cancelled, which is how the work learns to stop.
    return longWork.run([&work](ui::WorkReport& report) {
        return work([&report](int permille) {
            report.setTotal(permille < 0 ? 0 : 1000);
            report.advanceTo(permille);
            return !report.cancelled();
        });
    });
}

// The server's tools are given the password the program uses; when the server wants
// one nobody gave yet, the user is asked for it here, before the work starts.
bool serverReachable(QWidget* parent)
{
    if (data::backupTarget().engine != data::BackupEngine::PostgreSqlServer)
        return true;
    // The scope only opens a link and closes it at the end of the lambda. A failure is reported to
    // the user and yields false.
    return ui::runReportingFailures(parent, [] { data::ConnectionScope connection; });
}

} // namespace

bool backUpTo(QWidget* parent, const QString& path)
{
    // Checked before the progress dialog opens, so the work never starts against a server that
    // could not be reached.
    if (!serverReachable(parent))
        return false;
    const data::BackupOutcome outcome =
        withProgress(parent, QStringLiteral("Backing up the database…"), true,
                     [&path](const data::BackupProgress& progress) { return data::backUpDatabase(path, progress); });
    if (outcome.cancelled)
        MessageBox::show(parent, QStringLiteral("The backup was cancelled; no file was written."));
    else if (!outcome.done)
        MessageBox::error(parent, QStringLiteral("The database could not be backed up.\n\n") + outcome.failure);
    else
        MessageBox::show(parent,
                         QStringLiteral("The database was backed up to %1.").arg(QDir::toNativeSeparators(path)));
    // A cancelled backup returns false just as a failed one does; only a finished backup returns
    // true.
    return outcome.done;
}

bool restoreFrom(QWidget* parent, const QString& path)
{
    // When the file check returns a refusal, the restore stops before the user is even asked.
    if (const auto refusal = data::checkBackupFile(path)) {
        MessageBox::error(parent,
                          QStringLiteral("%1 cannot be restored.\n\n%2").arg(QDir::toNativeSeparators(path), *refusal));
        return false;
    }
    const QString question = QStringLiteral("Every client, list and account will be replaced by those in %1. "
                                            "The current data is kept in a file beside the database.\n\n"
                                            "Restore now?")
                                 .arg(QDir::toNativeSeparators(path));
    // Any answer other than Yes returns false with nothing changed.
    if (MessageBox::show(parent, question, MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
        return false;
    if (!serverReachable(parent))
        return false;
    // Nothing may keep showing the data being replaced.
    for (ui::Screen screen : {ui::Screen::Results, ui::Screen::Search, ui::Screen::AddClient})
        ui::Screens::close(screen);
    // Unlike the backup, the restore runs without a cancel button.
    const data::BackupOutcome outcome =
        withProgress(parent, QStringLiteral("Restoring the database…"), false,
                     [&path](const data::BackupProgress& progress) { return data::restoreDatabase(path, progress); });
    // The restored tables may be older: the next open checks them again, on a fresh link.
    data::discardConnection();
    // Both resets run after a failed restore too, so the next open re-checks the database in every
    // case.
    data::forgetCheckedDatabases();
    if (!outcome.done) {
        QString text = QStringLiteral("The database could not be restored.\n\n") + outcome.failure;
        // The earlier copy is mentioned only when the outcome names one.
        if (!outcome.previousCopy.isEmpty())
            text += QStringLiteral("\n\nThe data from before is kept in %1.")
                        .arg(QDir::toNativeSeparators(outcome.previousCopy));
        MessageBox::error(parent, text);
        return false;
    }
    MessageBox::show(parent, QStringLiteral("The database was restored. The data from before is kept in %1.")
                                 .arg(QDir::toNativeSeparators(outcome.previousCopy)));
    return true;
}

void backUpDatabaseCommand(QWidget* parent)
{
    // An empty path means the dialog was dismissed, so nothing runs; the result of backUpTo is not
    // used here.
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Back Up Database"), suggestedName());
    if (!path.isEmpty())
        backUpTo(parent, path);
}

void restoreDatabaseCommand(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Restore Database"));
    if (!path.isEmpty())
        restoreFrom(parent, path);
}

} // namespace admin
