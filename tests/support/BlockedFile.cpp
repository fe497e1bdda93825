/*
 * Swaps a file for a directory of the same path for the guard's lifetime, then writes the saved
 * bytes back; each swap reloads the ODBC configuration.
 */
#include "support/BlockedFile.h"

#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

BlockedFile::BlockedFile(const QString& path) : m_path(path)
{
    QFile file(m_path);
    // A missing or unreadable file leaves m_saved empty, so the destructor recreates it as an
    // empty file.
    if (file.open(QIODevice::ReadOnly))
        m_saved = file.readAll();
    file.close();
    QFile::remove(m_path);
    if (!QDir().mkpath(m_path))
        throw std::runtime_error(("cannot block " + m_path).toStdString());
    TestDatabase::reloadOdbcConfiguration();
}

BlockedFile::~BlockedFile()
{
    QDir(m_path).removeRecursively();
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(m_saved);
    file.close();
    TestDatabase::reloadOdbcConfiguration();
}
