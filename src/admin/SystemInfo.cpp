/*
 * Picks the first installed program from a fixed list and starts it detached. The lookup and the
 * start come in through SystemInfoLauncher, so both can be replaced.
 */
#include "admin/SystemInfo.h"

#include "ui/MessageBox.h"

#include <QProcess>
#include <QStandardPaths>

namespace admin {

SystemInfoLauncher SystemInfoLauncher::onThisSystem()
{
    // The real launcher finds a name on the executable search path, giving the empty text when it
    // is absent, and starts a found path as a detached process with no arguments.
    return {[](const QString& programName) { return QStandardPaths::findExecutable(programName); },
            [](const QString& programPath) {
                return QProcess::startDetached(programPath, {});
            }};
}

const QStringList& knownSystemInfoPrograms()
{
    // Built once on first use; the order decides which tool wins when several are installed.
    static const QStringList programs{QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"),
                                      QStringLiteral("kinfocenter"), QStringLiteral("lshw-gtk"),
                                      QStringLiteral("gnome-system-monitor")};
    return programs;
}

QString chooseSystemInfoProgram(const std::function<QString(const QString&)>& findProgram)
{
    for (const QString& name : knownSystemInfoPrograms()) {
        const QString path = findProgram(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void StartSysInfo(QWidget* parent, const SystemInfoLauncher& launcher)
{
    // As with the first tool found: no other is tried when it fails to start.
    const QString program = chooseSystemInfoProgram(launcher.findProgram);
    // A failed start falls through to the same message as having no tool at all.
    if (!program.isEmpty() && launcher.start(program))
        return;
    ui::MessageBox::show(parent, QStringLiteral("System Information Is Unavailable At This Time"));
}

} // namespace admin
