#pragma once

#include <QFileDevice>
#include <QList>
#include <QString>

class TestDatabase;

// Takes away the right to write the test database's file or its folder for the
// guard's lifetime, as a shared folder mounted for reading would. Root may write
// anything, so a test process running as root meanwhile acts as the unprivileged
// user "nobody", for whom the permissions count.
class ReadOnlyAccess {
public:
    enum class Part { File, Folder };
    ReadOnlyAccess(const TestDatabase& db, Part readOnlyPart);
    ~ReadOnlyAccess();
    ReadOnlyAccess(const ReadOnlyAccess&) = delete;
    ReadOnlyAccess& operator=(const ReadOnlyAccess&) = delete;

private:
    void setPermissions(const QString& path, QFileDevice::Permissions permissions);

    struct Saved {
        QString path;
        QFileDevice::Permissions permissions;
    };
    QList<Saved> m_saved;
    bool m_switchedUser = false;
};
