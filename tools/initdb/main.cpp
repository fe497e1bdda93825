// quorvendale-initdb: creates the database of Quorvendale, or brings an older one up
// to date.
//
//   quorvendale-initdb [--source DIR] [--no-seed] DATABASE_FILE
//   quorvendale-initdb [--source DIR] [--no-seed] --dsn DATA_SOURCE
//   quorvendale-initdb [--source DIR] [--no-seed] "host=... dbname=... user=..."
//
// The first account is "admin" of type Administrator. Its password is taken from
// QUORVENDALE_ADMIN_PASSWORD; when that is unset a random one is generated and
// printed once, here, and nowhere else. A database that already holds the tables is
// upgraded when older and otherwise left as it is; its accounts are never touched.

#include "DatabaseBuilder.h"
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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    BuildOptions options;
    options.sourceDir = QStringLiteral(QV_DEFAULT_DB_DIR);
    QStringList args = application.arguments().mid(1);
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString flag = args.takeFirst();
        if (flag == QLatin1String("--source") && !args.isEmpty())
            options.sourceDir = args.takeFirst();
        else if (flag == QLatin1String("--dsn") && !args.isEmpty())
            options.dataSource = args.takeFirst();
        else if (flag == QLatin1String("--no-seed"))
            options.withSeedRows = false;
        else {
            err << "unknown option " << flag << Qt::endl;
            return 2;
        }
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
