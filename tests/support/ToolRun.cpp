/*
 * Starts the tool named by QV_INITDB as a child process, waits up to two minutes, and collects its
 * exit code and merged output into a ToolRun.
 */
#include "support/ToolRun.h"

#include <QProcess>
#include <QProcessEnvironment>

ToolRun runInitdb(const QStringList& arguments, const QString& adminPassword)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The inherited variable is removed first so that a password set where the tests started never
    // reaches the tool.
    environment.remove(QStringLiteral("QUORVENDALE_ADMIN_PASSWORD"));
    if (!adminPassword.isEmpty())
        environment.insert(QStringLiteral("QUORVENDALE_ADMIN_PASSWORD"), adminPassword);
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(qEnvironmentVariable("QV_INITDB"), arguments);
    ToolRun run;
    if (!tool.waitForFinished(120000))
        return run;
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.output = QString::fromUtf8(tool.readAll());
    return run;
}
