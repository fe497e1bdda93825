// quorvendale-initdb: creates the database file that ships beside the program.
//
//   quorvendale-initdb [--source DIR] [--no-seed] DATABASE_FILE
//
// The first account is "admin" of type Administrator. Its password is taken from
// QUORVENDALE_ADMIN_PASSWORD; when that is unset a random one is generated and
// printed once, here, and nowhere else.

#include "DatabaseBuilder.h"
#include "data/PasswordHash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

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
        else if (flag == QLatin1String("--no-seed"))
            options.withSeedRows = false;
        else {
            err << "unknown option " << flag << Qt::endl;
            return 2;
        }
    }
    if (args.size() != 1) {
        err << "usage: quorvendale-initdb [--source DIR] [--no-seed] DATABASE_FILE" << Qt::endl;
        return 2;
    }
    options.databaseFile = QFileInfo(args.first()).absoluteFilePath();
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
