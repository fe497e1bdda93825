// quorvendale-initdb: creates the database file that ships beside the program.
//
//   quorvendale-initdb [--source DIR] [--no-seed] DATABASE_FILE
//   quorvendale-initdb --set-password USER DATABASE_FILE
//
// The first account is "admin" of type Administrator. Its password is taken from
// QUORVENDALE_ADMIN_PASSWORD; when that is unset a random one is generated and
// printed once, here, and nowhere else. --set-password gives an account of an existing
// database a new password (from QUORVENDALE_ADMIN_PASSWORD, or asked for on the
// terminal): the package makes its shared database with a password nobody has seen.

#include "AccountPassword.h"
#include "DatabaseBuilder.h"
#include "InstallPaths.h"
#include "data/PasswordHash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

int setPasswordCommand(const QString& databaseFile, const QString& userName)
{
    QTextStream err(stderr);
    QString problem;
    const QString password = askNewPassword(problem);
    if (password.isEmpty()) {
        err << "The password was not changed: " << problem << "." << Qt::endl;
        return 1;
    }
    const QString failure = setAccountPassword(databaseFile, userName, password);
    if (!failure.isEmpty()) {
        err << "The password was not changed: " << failure << "." << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "The password of \"" << userName << "\" was changed." << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    BuildOptions options;
    // The installed tool reads the schema installed with it, not the source folder's.
    options.sourceDir = install_paths::runningInstalled() ? install_paths::sharedFilesDir() + QStringLiteral("/db")
                                                          : QStringLiteral(QV_DEFAULT_DB_DIR);
    QString passwordFor;
    QStringList args = application.arguments().mid(1);
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString flag = args.takeFirst();
        if (flag == QLatin1String("--source") && !args.isEmpty())
            options.sourceDir = args.takeFirst();
        else if (flag == QLatin1String("--set-password") && !args.isEmpty())
            passwordFor = args.takeFirst();
        else if (flag == QLatin1String("--no-seed"))
            options.withSeedRows = false;
        else {
            err << "unknown option " << flag << Qt::endl;
            return 2;
        }
    }
    if (args.size() != 1) {
        err << "usage: quorvendale-initdb [--source DIR] [--no-seed] DATABASE_FILE\n"
               "       quorvendale-initdb --set-password USER DATABASE_FILE"
            << Qt::endl;
        return 2;
    }
    options.databaseFile = QFileInfo(args.first()).absoluteFilePath();
    if (!passwordFor.isEmpty())
        return setPasswordCommand(options.databaseFile, passwordFor);
    if (QFileInfo::exists(options.databaseFile)) {
        out << options.databaseFile << " already exists; it was left unchanged." << Qt::endl;
        return 0;
    }

    const QByteArray fromEnvironment = qgetenv("QUORVENDALE_ADMIN_PASSWORD");
    const bool generated = fromEnvironment.isEmpty();
    options.adminPassword = generated ? data::generatePassword() : QString::fromUtf8(fromEnvironment);

    const QString failure = buildDatabase(options);
    if (!failure.isEmpty()) {
        err << "Could not create " << options.databaseFile << ": " << failure << Qt::endl;
        return 1;
    }
    out << "Created " << options.databaseFile << Qt::endl;
    if (generated) {
        out << "First account: user name \"" << options.adminUserName << "\", password \"" << options.adminPassword
            << "\". Note it now: it is not shown again." << Qt::endl;
    }
    return 0;
}
