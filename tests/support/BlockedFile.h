#pragma once

#include <QString>

// Root may write any file, but nobody can read or write a file where a directory
// stands: for the guard's lifetime the file is replaced by a directory, then put
// back with its old contents. Meant for the ini files of the test ODBC configuration,
// so unixODBC is told to read them afresh both times.
class BlockedFile {
public:
    explicit BlockedFile(const QString& path);
    ~BlockedFile();
    BlockedFile(const BlockedFile&) = delete;
    BlockedFile& operator=(const BlockedFile&) = delete;

private:
    QString m_path;
    QByteArray m_saved;
};
