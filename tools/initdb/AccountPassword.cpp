/*
 * Sets a new password for an account in an existing SQLite file, and obtains that password from
 * the environment, piped input or the terminal. setAccountPassword opens the file under one fixed
 * connection name and updates the account's row with a hashed password. It then closes the file
 * and removes the connection again. askNewPassword asks on the terminal twice with echo off, and
 * reports through `problem` why it returns nothing.
 */
#include "AccountPassword.h"

#include "data/accounts/PasswordHash.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <termios.h>
#include <unistd.h>

namespace {

// The name is removed again after each use, so a repeated call can add it afresh.
const QString kConnection = QStringLiteral("quorvendale-initdb-password");

QString readLine()
{
    QTextStream in(stdin);
    return in.readLine();
}

// Reads one line from the terminal with echo off, so the password never shows.
QString readHiddenLine(const QString& prompt)
{
    QTextStream out(stderr);
    out << prompt << Qt::flush;
    termios saved{};
    // The saved settings are put back right after the read, so the terminal echoes again even when
    // the line is empty.
    tcgetattr(STDIN_FILENO, &saved);
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    const QString line = readLine();
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    out << Qt::endl;
    return line;
}

QString update(QSqlDatabase& db, const QString& userName, const QString& password)
{
    if (!db.open())
        return db.lastError().text();
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("update logindata set Password = ? where Username = ?")))
        return query.lastError().text();
    query.addBindValue(data::hashPassword(password));
    query.addBindValue(userName);
    if (!query.exec())
        return query.lastError().text();
    // An unknown user name matches no row and comes back as an error instead of an empty text.
    if (query.numRowsAffected() != 1)
        return QStringLiteral("there is no account \"%1\"").arg(userName);
    return QString();
}

} // namespace

QString setAccountPassword(const QString& databaseFile, const QString& userName, const QString& password)
{
    // Opening a missing file would make an empty database in its place.
    if (!QFileInfo(databaseFile).isFile())
        return QStringLiteral("%1 does not exist").arg(databaseFile);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(databaseFile);
        failure = update(db, userName, password);
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
    return failure;
}

QString askNewPassword(QString& problem)
{
    const QByteArray fromEnvironment = qgetenv("QUORVENDALE_ADMIN_PASSWORD");
    // An empty variable counts as unset.
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    // Piped input gives a single line with no repeat to compare.
    if (!isatty(STDIN_FILENO)) {
        const QString line = readLine();
        if (line.isEmpty())
            problem = QStringLiteral("no password was given");
        return line;
    }
    const QString first = readHiddenLine(QStringLiteral("New password: "));
    const QString second = readHiddenLine(QStringLiteral("Repeat the new password: "));
    if (first.isEmpty())
        problem = QStringLiteral("no password was given");
    else if (first != second)
        problem = QStringLiteral("the two passwords differ");
    // A mismatch returns an empty text, so the caller never receives the first entry.
    return problem.isEmpty() ? first : QString();
}
