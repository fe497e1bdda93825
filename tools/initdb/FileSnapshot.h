#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A still picture of a single-user database file, brought up to the current tables:
// the file itself is only read (a consistent state even while a program writes to
// it), and the copy in a temporary folder is upgraded the way the program upgrades
// a file it opens. Throws data::DbError, naming the file, when it is missing, is not
// a database of this program, was made by a newer program or cannot be upgraded.
class FileSnapshot {
public:
    explicit FileSnapshot(const QString& databaseFile);
    ~FileSnapshot();
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

    QSqlDatabase database() const;
    // The version the file itself has (1: made before versions were recorded).
    int fileVersion() const { return m_fileVersion; }
    // Tables of the file that the program does not know; they are not copied.
    QStringList otherTables() const { return m_otherTables; }
    // What bringing the copy up to date changed in its rows (see data::SchemaChange).
    QStringList upgradeNotes() const { return m_upgradeNotes; }

private:
    QString m_connectionName;
    QTemporaryDir m_folder;
    int m_fileVersion = 0;
    QStringList m_otherTables;
    QStringList m_upgradeNotes;
};
