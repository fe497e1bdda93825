#pragma once

#include <QString>
#include <QStringList>

// quorvendale-initdb run as a program of its own, as an administrator runs it.
struct ToolRun {
    int exitCode = -1; // -1 when it crashed or did not end within two minutes
    QString output;    // what it printed, both channels together
};

// Runs the tool the build made (QV_INITDB) with these arguments. The first
// administrator's password comes from adminPassword when given, never from the
// environment the test was started in.
ToolRun runInitdb(const QStringList& arguments, const QString& adminPassword = QString());
