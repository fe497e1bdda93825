#include "admin/BackupCommands.h"

#include "core/Clock.h"
#include "data/backup/Backup.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>

namespace admin {
namespace {

using ui::MessageBox;

QString suggestedName()
{
    const QString suffix = data::backupTarget().engine == data::BackupEngine::PostgreSqlServer ? QStringLiteral(".dump")
                                                                                               : QStringLiteral(".db");
    return QStringLiteral("quorvendale-") + core::Clock::now().toString(QStringLiteral("yyyy-MM-dd-HHmm")) + suffix;
}

// Runs one piece of work under a progress dialog.
template <typename Work>
data::BackupOutcome withProgress(QWidget* parent, const QString& label, bool cancellable, Work work)
{
    QProgressDialog progress(label, cancellable ? QStringLiteral("Cancel") : QString(), 0, 1000, parent);
    progress.setObjectName(QStringLiteral("backupProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const data::BackupOutcome outcome = work([&progress](int permille) {
        progress.setValue(permille);
        return !progress.wasCanceled();
    });
    progress.reset();
    return outcome;
}

} // namespace

bool backUpTo(QWidget* parent, const QString& path)
{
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
    return outcome.done;
}

bool restoreFrom(QWidget* parent, const QString& path)
{
    if (const auto refusal = data::checkBackupFile(path)) {
        MessageBox::error(parent,
                          QStringLiteral("%1 cannot be restored.\n\n%2").arg(QDir::toNativeSeparators(path), *refusal));
        return false;
    }
    const QString question = QStringLiteral("Every client, list and account will be replaced by those in %1. "
                                            "The current data is kept in a file beside the database.\n\n"
                                            "Restore now?")
                                 .arg(QDir::toNativeSeparators(path));
    if (MessageBox::show(parent, question, MessageBox::Buttons::YesNo) != MessageBox::Answer::Yes)
        return false;
    // Nothing may keep showing the data being replaced.
    for (ui::Screen screen : {ui::Screen::Results, ui::Screen::Search, ui::Screen::AddClient})
        ui::Screens::close(screen);
    const data::BackupOutcome outcome =
        withProgress(parent, QStringLiteral("Restoring the database…"), false,
                     [&path](const data::BackupProgress& progress) { return data::restoreDatabase(path, progress); });
    if (!outcome.done) {
        QString text = QStringLiteral("The database could not be restored.\n\n") + outcome.failure;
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
