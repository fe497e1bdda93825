// quorvendale-initdb: creates the database of Quorvendale, or brings an older one up
// to date.
//
//   quorvendale-initdb [--source DIR] [--no-seed] DATABASE_FILE
//   quorvendale-initdb [--source DIR] [--no-seed] --dsn DATA_SOURCE
//   quorvendale-initdb [--source DIR] [--no-seed] "host=... dbname=... user=..."
//   quorvendale-initdb --set-password USER DATABASE_FILE
//
// The first account is "admin" of type Administrator. Its password is taken from
// QUORVENDALE_ADMIN_PASSWORD; when that is unset a random one is generated and
// printed once, here, and nowhere else. A database that already holds the tables is
// upgraded when older and otherwise left as it is; its accounts are never touched.
// --set-password gives an account of an existing database file a new password (from
// QUORVENDALE_ADMIN_PASSWORD, or asked for on the terminal): the package makes its
// shared database with a password nobody has seen.

#include "AccountPassword.h"
#include "DatabaseBuilder.h"
#include "InstallPaths.h"
#include "data/PasswordHash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char* const kUsage = "usage: quorvendale-initdb [--source DIR] [--no-seed] "
                           "DATABASE_FILE | --dsn DATA_SOURCE | POSTGRESQL_CONNECTION_STRING";

bool looksLikeConnectionString(const QString& argument)
{
    return argument.contains(u'=') || argument.startsWith(QLatin1String("postgresql://")) ||
           argument.startsWith(QLatin1String("postgres://"));
}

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
    // The installed tool reads the seed rows installed with it, not the source folder's.
    options.sourceDir = install_paths::runningInstalled() ? install_paths::sharedFilesDir() + QStringLiteral("/db")
                                                          : QStringLiteral(QV_DEFAULT_DB_DIR);
    QString passwordFor;
    QStringList args = application.arguments().mid(1);
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString flag = args.takeFirst();
        if (flag == QLatin1String("--source") && !args.isEmpty())
            options.sourceDir = args.takeFirst();
        else if (flag == QLatin1String("--dsn") && !args.isEmpty())
            options.dataSource = args.takeFirst();
        else if (flag == QLatin1String("--set-password") && !args.isEmpty())
            passwordFor = args.takeFirst();
        else if (flag == QLatin1String("--no-seed"))
            options.withSeedRows = false;
        else {
            err << "unknown option " << flag << Qt::endl;
            return 2;
        }
    }
    if (!passwordFor.isEmpty()) {
        if (args.size() != 1 || !options.dataSource.isEmpty()) {
            err << "usage: quorvendale-initdb --set-password USER DATABASE_FILE" << Qt::endl;
            return 2;
        }
        return setPasswordCommand(QFileInfo(args.first()).absoluteFilePath(), passwordFor);
    }
    if (args.size() != (options.dataSource.isEmpty() ? 1 : 0)) {
        err << kUsage << Qt::endl;
        return 2;
    }
    if (options.dataSource.isEmpty()) {
        if (looksLikeConnectionString(args.first()))
            options.connectionString = args.first();
        else
            options.databaseFile = QFileInfo(args.first()).absoluteFilePath();
    }

    const QByteArray fromEnvironment = qgetenv("QUORVENDALE_ADMIN_PASSWORD");
    const bool generated = fromEnvironment.isEmpty();
    options.adminPassword = generated ? data::generatePassword() : QString::fromUtf8(fromEnvironment);

    const QString target = describeTarget(options);
    const BuildOutcome outcome = buildDatabase(options);
    if (!outcome.failure.isEmpty()) {
        err << "Could not prepare " << target << ": " << outcome.failure << Qt::endl;
        if (!options.databaseFile.isEmpty() && QFileInfo::exists(options.databaseFile))
            err << "The file was left unchanged." << Qt::endl;
        return 1;
    }
    if (!outcome.created()) {
        if (outcome.fromVersion == outcome.toVersion)
            out << target.front().toUpper() << target.mid(1) << " is already up to date (version " << outcome.toVersion
                << "); it was left unchanged." << Qt::endl;
        else
            out << "Upgraded " << target << " from version " << outcome.fromVersion << " to " << outcome.toVersion
                << "." << Qt::endl;
        return 0;
    }
    out << "Created " << target << Qt::endl;
    if (generated) {
        out << "First account: user name \"" << options.adminUserName << "\", password \"" << options.adminPassword
            << "\". Note it now: it is not shown again." << Qt::endl;
    }
    return 0;
}
