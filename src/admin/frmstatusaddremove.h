#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace ui {
class Grid;
}

namespace data {
class ConnectionScope;
}

namespace admin {

// The "Add/Edit Status" dialog. It works on the Options screen's status grid: in
// add mode it stores a new status and appends its row, in edit mode it renames the
// status of one grid row and writes the new name into that row.
class frmstatusaddremove : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };

    // row is the grid row to rename in edit mode; add mode ignores it.
    frmstatusaddremove(ui::Grid* statusGrid, Mode mode, int row, QWidget* parent = nullptr);

    QLineEdit* txtStatus() const { return m_name; }
    QPushButton* cmdAdd() const { return m_add; }
    QPushButton* cmdEditStatus() const { return m_save; }

private:
    bool typedNameIsValid();
    void addStatus();
    // Runs one write of a name; false when it failed or the name is taken.
    bool storeReportingDuplicate(const std::function<void(const data::ConnectionScope&)>& store);
    void saveStatusName();

    ui::Grid* m_grid;
    int m_row;
    QLineEdit* m_name = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace admin
