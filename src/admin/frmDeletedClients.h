#pragma once

#include "data/clients/DeletedClients.h"

#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace admin {

// Tools > Deleted Clients (administrators): the clients deleted from the results
// screen, the most recent first, each restorable with its number, log and history
// until the team's period purges it. Loading it purges the ones past that period.
class frmDeletedClients : public QWidget {
    Q_OBJECT
public:
    enum Column { IdCol = 0, NameCol = 1, CompanyCol = 2, ByCol = 3, WhenCol = 4 };

    explicit frmDeletedClients(QWidget* parent = nullptr);

    QTreeWidget* lstDeleted() const { return m_list; }
    QPushButton* cmdRestoreClient() const { return m_restore; }
    QPushButton* cmdClose() const { return m_close; }

    void load();
    void restorePickedClient();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_settled = false;
    QTreeWidget* m_list;
    QPushButton* m_restore;
    QPushButton* m_close;
};

} // namespace admin
