#pragma once

#include "core/AccountRules.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class Grid;
}

namespace data {
class ConnectionScope;
}

namespace admin {

// The "User Accounts" screen: adds accounts on one page, lists them and edits one at
// a time on the other, never leaving the accounts without an administrator.
// Passwords are never shown: the edit frame's password box starts empty, and left
// empty it keeps the stored password.
class frmUserAccounts : public QWidget {
    Q_OBJECT
public:
    enum Tab { AddTab = 0, EditTab = 1 };
    // Columns of the users grid. The password column stays empty and hidden. The server
    // login column, shown where each person logs in as their own server login, names
    // the accounts whose login went missing.
    enum UserColumn { SerialCol = 0, UserNameCol = 1, PasswordCol = 2, UserTypeCol = 3, UserIdCol = 4, LoginCol = 5 };

    explicit frmUserAccounts(QWidget* parent = nullptr);

    QTabWidget* SSTab2() const { return m_tabs; }
    QLineEdit* txtAddUsername() const { return m_addName; }
    QLineEdit* txtAddpassword() const { return m_addPassword; }
    QComboBox* cmbAddaccountype() const { return m_addType; }
    QPushButton* cmdAdduser() const { return m_addUser; }
    ui::Grid* flxgrdUsers() const { return m_grid; }
    QGroupBox* frmViewUser() const { return m_details; }
    QLineEdit* txtUsername() const { return m_name; }
    QLineEdit* txtPassword() const { return m_password; }
    QComboBox* cmbAccounttype() const { return m_type; }
    QPushButton* cmdEditUser() const { return m_edit; }
    QPushButton* cmdsaveusers() const { return m_save; }
    QPushButton* cmdCancel() const { return m_cancel; }
    QPushButton* cmdRemoveUser() const { return m_remove; }

    bool isEditing() const { return m_editing; }

    // Copies the grid's selected account into the details frame, in view mode.
    void ShowSelectedUser();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAddPage();
    QWidget* buildEditPage();
    void load();
    void FillUserGrid(const data::ConnectionScope& connection);
    void setEditing(bool editing);

    void saveShownUser();
    void addUser();
    void removeShownUser();
    QStringList storedTypes() const;
    void resetAddFrame();

    bool m_settled = false;
    bool m_filling = false;
    bool m_editing = false;
    // The account whose details the frame shows, as it was when shown.
    qint16 m_shownUserId = 0;
    QString m_shownType;

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_addName = nullptr;
    QLineEdit* m_addPassword = nullptr;
    QComboBox* m_addType = nullptr;
    QPushButton* m_addUser = nullptr;
    ui::Grid* m_grid = nullptr;
    QGroupBox* m_details = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_type = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_remove = nullptr;
    bool m_serverLogins = false;
};

} // namespace admin
