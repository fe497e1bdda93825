// quorvendale-initdb: creates the database of Quorvendale, or brings an older one up
// to date.
//
//   quorvendale-initdb [--source DIR] [--no-seed] DATABASE_FILE
//   quorvendale-initdb [--source DIR] [--no-seed] [--desk-role NAME] --dsn DATA_SOURCE
//   quorvendale-initdb [--source DIR] [--no-seed] [--desk-role NAME] "host=... dbname=... user=..."
//   quorvendale-initdb [--desk-role NAME] --copy-from FILE (--dsn DATA_SOURCE | "host=...")
//   quorvendale-initdb --set-password USER DATABASE_FILE
//
// The first account is "admin" of type Administrator. Its password is taken from
// QUORVENDALE_ADMIN_PASSWORD; when that is unset a random one is generated and
// printed once, here, and nowhere else. A database that already holds the tables is
// upgraded when older and otherwise left as it is; its accounts are never touched.
// On a PostgreSQL server, run with the rights of the database's owner, it also makes
// the role the desks work through (quorvendale_desk unless --desk-role names
// another) and grants it the rights on the program's tables.
// --copy-from moves a single-user database file onto an empty server database (or
// one this tool just made): every row with its identifiers, the file's accounts
// instead of a first one.
// --set-password gives an account of an existing database file a new password (from
// QUORVENDALE_ADMIN_PASSWORD, or asked for on the terminal): the package makes its
// shared database with a password nobody has seen.

#include "AccountPassword.h"
#include "DatabaseBuilder.h"
#include "InstallPaths.h"
#include "data/accounts/PasswordHash.h"
#include "data/schema/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

namespace {

const char* const kUsage = "usage: quorvendale-initdb [--source DIR] [--no-seed] [--desk-role NAME] "
                           "[--copy-from FILE] DATABASE_FILE | --dsn DATA_SOURCE | POSTGRESQL_CONNECTION_STRING";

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

void reportSchema(QTextStream& out, const QString& target, const BuildOutcome& outcome)
{
    if (outcome.created())
        out << "Created " << target << Qt::endl;
    else if (outcome.fromVersion == outcome.toVersion)
        out << target.front().toUpper() << target.mid(1) << " is already up to date (version " << outcome.toVersion
            << "); its tables were left unchanged." << Qt::endl;
    else
        out << "Upgraded " << target << " from version " << outcome.fromVersion << " to " << outcome.toVersion << "."
            << Qt::endl;
}

void reportUpgradeNotes(QTextStream& out, const BuildOutcome& outcome)
{
    if (outcome.upgradeNotes.isEmpty())
        return;
    out << "Names that must now be unique were stored more than once; they were numbered apart, every row and "
           "every reference to it kept:"
        << Qt::endl;
    for (const QString& note : outcome.upgradeNotes)
        out << "  " << note << Qt::endl;
}

void reportCopy(QTextStream& out, const QString& file, const BuildOutcome& outcome)
{
    QStringList counts;
    const QHash<QString, QString> rowsOf{{QStringLiteral("Country"), QStringLiteral("countries")},
                                         {QStringLiteral("City"), QStringLiteral("cities")},
                                         {QStringLiteral("Status"), QStringLiteral("statuses")},
                                         {QStringLiteral("logindata"), QStringLiteral("accounts")},
                                         {QStringLiteral("ClientDetails"), QStringLiteral("clients")}};
    for (const CopiedTable& table : outcome.copied->tables)
        counts << QStringLiteral("%1 %2").arg(rowsOf.value(table.table, table.table)).arg(table.rows);
    out << "Copied " << file << " (version " << outcome.copiedFileVersion << "): " << counts.join(QStringLiteral(", "))
        << "; every identifier kept." << Qt::endl;
    if (!outcome.copied->accountsWithoutPassword.isEmpty())
        out << "These accounts had no valid stored password and need a new one from an administrator: "
            << outcome.copied->accountsWithoutPassword.join(QStringLiteral(", ")) << Qt::endl;
    if (!outcome.tablesLeftInFile.isEmpty())
        out << "Tables of the file that Quorvendale does not use were not copied: "
            << outcome.tablesLeftInFile.join(QStringLiteral(", ")) << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    data::useProgramSchema();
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
        else if (flag == QLatin1String("--copy-from") && !args.isEmpty())
            options.copyFrom = QFileInfo(args.takeFirst()).absoluteFilePath();
        else if (flag == QLatin1String("--desk-role") && !args.isEmpty())
            options.deskRole = args.takeFirst();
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

    if (!options.copyFrom.isEmpty() && !options.databaseFile.isEmpty()) {
        err << "--copy-from moves a file onto a PostgreSQL server: give --dsn DATA_SOURCE or a connection string."
            << Qt::endl;
        return 2;
    }
    if (const QString problem = deskRoleNameProblem(options.deskRole); !problem.isEmpty()) {
        err << "--desk-role: " << problem << "." << Qt::endl;
        return 2;
    }

    const QByteArray fromEnvironment = qgetenv("QUORVENDALE_ADMIN_PASSWORD");
    const bool generated = fromEnvironment.isEmpty();
    options.adminPassword = generated ? data::generatePassword() : QString::fromUtf8(fromEnvironment);

    const QString target = describeTarget(options);
    const BuildOutcome outcome = buildDatabase(options);
    if (!outcome.failure.isEmpty()) {
        err << "Could not prepare " << target << ": " << outcome.failure << (outcome.failure.endsWith(u'.') ? "" : ".")
            << Qt::endl;
        if (!options.databaseFile.isEmpty() && QFileInfo::exists(options.databaseFile))
            err << "The file was left unchanged." << Qt::endl;
        else if (options.databaseFile.isEmpty())
            err << "Nothing was changed." << Qt::endl;
        return 1;
    }
    reportSchema(out, target, outcome);
    reportUpgradeNotes(out, outcome);
    if (outcome.copied)
        reportCopy(out, options.copyFrom, outcome);
    else if (outcome.created() && generated && outcome.firstAdministratorLogin != FirstLogin::KeptExisting)
        out << "First account: user name \"" << options.adminUserName << "\", password \"" << options.adminPassword
            << "\". Note it now: it is not shown again." << Qt::endl;
    if (outcome.firstAdministratorLogin == FirstLogin::Made)
        out << "The first account is also the server login \"" << options.adminUserName << "\" with that password, "
            << "a member of the role " << options.deskRole << "." << Qt::endl;
    else if (outcome.firstAdministratorLogin == FirstLogin::KeptExisting)
        out << "The server already has the login \"" << options.adminUserName << "\" (of another team database on "
            << "this server, say); it keeps its own password, which was not changed, and is this database's first "
            << "administrator too." << Qt::endl;
    else if (outcome.firstAdministratorLogin == FirstLogin::Refused)
        out << "The server already has a role \"" << options.adminUserName << "\" with rights beyond a desk's; it was "
            << "left unchanged, so the first account has no server login yet (see README, Team server)." << Qt::endl;
    if (outcome.deskRoleGranted)
        out << "The desks log in as members of the role " << options.deskRole << "; the administrators add each "
            << "person with their server login under Tools > User Accounts. Desks whose data source names one fixed "
            << "login need that login to be a member of " << fixedLoginRole(options.deskRole) << " as well."
            << Qt::endl;
    return 0;
}
