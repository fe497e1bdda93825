#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace admin {

// How the about box reaches a system information tool. Tests replace both parts.
struct SystemInfoLauncher {
    // The full path of a program found on the PATH, or the empty text.
    std::function<QString(const QString& programName)> findProgram;
    // Starts the program without arguments; false when it could not be started.
    std::function<bool(const QString& programPath)> start;

    static SystemInfoLauncher onThisSystem();
};

// The system information tools the about box knows, most specific first. Only these
// names are ever looked for, so no text from outside decides what is started.
const QStringList& knownSystemInfoPrograms();

// The path of the first known tool that the lookup finds, or the empty text.
QString chooseSystemInfoProgram(const std::function<QString(const QString&)>& findProgram);

// Starts the chosen tool; when there is none or it does not start, tells the user
// that system information is unavailable.
void StartSysInfo(QWidget* parent, const SystemInfoLauncher& launcher);

} // namespace admin
