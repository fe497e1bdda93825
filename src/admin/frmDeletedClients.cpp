/*
 * Lists deleted clients, restores the selected one and closes through the screen registry. Each
 * load first purges the entries past the team's period, then reads the rest on the same
 * connection. Restoring goes by the client number held in the first column's user data. The list
 * is reloaded afterwards, whether the restore worked or not. The window settles its size and
 * position in the workspace on its first show only.
 */
#include "admin/frmDeletedClients.h"

#include "admin/ChildWindow.h"
#include "core/Formats.h"
#include "data/engine/Connection.h"
#include "ui/Failures.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace admin {

frmDeletedClients::frmDeletedClients(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Deleted Clients"));
    auto* info = new QLabel(QStringLiteral("Clients deleted from the search results, the most recent first. "
                                           "Restoring one brings it back with its number, interactions and "
                                           "history."),
                            this);
    info->setWordWrap(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstDeleted"));
    m_list->setAccessibleName(QStringLiteral("Deleted clients"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Number"), QStringLiteral("Client"), QStringLiteral("Company"),
                             QStringLiteral("Deleted by"), QStringLiteral("Deleted on")});
    // Every column sizes itself to its content.
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_restore = new QPushButton(QStringLiteral("&Restore Client"), this);
    m_restore->setObjectName(QStringLiteral("cmdRestoreClient"));
    m_close = new QPushButton(QStringLiteral("Cl&ose"), this);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    connect(m_restore, &QPushButton::clicked, this, &frmDeletedClients::restorePickedClient);
    // Close goes through the screen registry with this screen's identifier.
    connect(m_close, &QPushButton::clicked, this, [] { ui::Screens::close(ui::Screen::DeletedClients); });
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this] { m_restore->setEnabled(m_list->currentItem() != nullptr); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    load();
}

void frmDeletedClients::load()
{
    std::vector<data::DeletedClient> clients;
    ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        // The purge runs before the read, so entries past the period are removed before they could
        // be listed.
        data::purgeDeletedClients(connection);
        clients = data::readDeletedClients(connection);
    });
    // The list is cleared even when the read failed, which leaves it empty in that case.
    m_list->clear();
    for (const data::DeletedClient& client : clients) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(IdCol, QString::number(client.clientId));
        // The number is also kept as user data, so a restore does not depend on the displayed
        // text.
        item->setData(IdCol, Qt::UserRole, client.clientId);
        item->setText(NameCol, client.clientName);
        item->setText(CompanyCol, client.company);
        item->setText(ByCol, client.deletedBy);
        const QDateTime local = client.deletedAt.toLocalTime();
        // An invalid deletion time leaves the cell empty. Otherwise the cell shows the local day
        // and month name, then the short time after a space.
        item->setText(WhenCol, client.deletedAt.isValid()
                                   ? core::formatDayMonthName(local.date()) + u' ' + core::formatShortTime(local.time())
                                   : QString());
    }
    // The first row becomes current so Restore is ready at once; an empty list leaves Restore
    // disabled.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_restore->setEnabled(m_list->currentItem() != nullptr);
}

void frmDeletedClients::restorePickedClient()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // The number comes from the user data that load stored in the first column.
    const qint64 clientId = item->data(IdCol, Qt::UserRole).toLongLong();
    const bool restored = ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        data::restoreDeletedClient(connection, clientId);
    });
    if (restored)
        ui::MessageBox::show(this, QStringLiteral("The client with number %1 is back, with its interactions and "
                                                  "history; search for it to see it.")
                                       .arg(clientId));
    // The list reloads in every case, so a restored client drops out and a failed restore shows
    // the list as it now stands.
    load();
}

void frmDeletedClients::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent runs on every show. The flag keeps the size and centring from being redone, so a
    // window the user moved is not moved back.
    if (!m_settled) {
        m_settled = true;
        settleInWorkspace(this, QSize(ui::twipsToPixels(9000), ui::twipsToPixels(5220)));
    }
}

} // namespace admin
