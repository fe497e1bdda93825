#pragma once

#include "admin/SystemInfo.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace admin {

// The about box: the program's title, version and description, and a button that
// starts a system information tool. OK, Enter and Esc close it.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    static QString versionText();

    QLabel* lblTitle() const { return m_title; }
    QLabel* lblVersion() const { return m_version; }
    QLabel* lblDescription() const { return m_description; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdSysInfo() const { return m_sysInfo; }

    void setSystemInfoLauncher(SystemInfoLauncher launcher) { m_launcher = std::move(launcher); }

    // Every way of dismissing the box (OK, Enter, Esc, the close box) unloads it.
    void done(int result) override;

private:
    SystemInfoLauncher m_launcher = SystemInfoLauncher::onThisSystem();
    QLabel* m_title = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_description = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_sysInfo = nullptr;
};

} // namespace admin
