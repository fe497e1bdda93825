#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

// The login screen. A matching user name and password open the main window; a
// wrong pair is reported in red and both boxes are emptied for another try.
class frmUser : public QDialog {
    Q_OBJECT
public:
    explicit frmUser(QWidget* parent = nullptr);

    QLabel* lblusercomment() const { return m_comment; }
    QLineEdit* txtuser() const { return m_user; }
    QLineEdit* txtPassword() const { return m_password; }
    QPushButton* cmdUser() const { return m_enter; }
    QPushButton* cmdExit() const { return m_exit; }

    // Escape does not dismiss the login screen: the only ways out are a login,
    // "Exit" and the close box.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void login();
    void showLoginFailed();

    QLabel* m_comment = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_enter = nullptr;
    QPushButton* m_exit = nullptr;
};

} // namespace app
