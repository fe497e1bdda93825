/*
 * A modal dialog that either adds a status or renames the one on a given row of the Options status
 * grid. The mode decides which of two buttons sharing one cell is visible and default; in edit
 * mode the box starts with the row's name. Both actions check that the text is not empty and write
 * through storeReportingDuplicate. Only after a successful write do they change the shared grid in
 * place and close the dialog, without re-reading it from the database; WA_DeleteOnClose then
 * deletes the dialog.
 */
#include "admin/frmstatusaddremove.h"

#include "admin/frmOptions.h"
#include "data/engine/Connection.h"
#include "data/engine/WriteErrors.h"
#include "data/lists/StatusTable.h"
#include "data/schema/Schema.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace admin {

// m_row is read only in edit mode, as the grid row whose name and hidden id are used.
frmstatusaddremove::frmstatusaddremove(ui::Grid* statusGrid, Mode mode, int row, QWidget* parent)
    : QDialog(parent), m_grid(statusGrid), m_row(row)
{
    setObjectName(QStringLiteral("frmstatusaddremove"));
    setWindowTitle(QStringLiteral("Add/Edit Status"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Closing the dialog deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(ui::twipsToPixels(4275), ui::twipsToPixels(1485));

    auto* caption = new QLabel(QStringLiteral("Status Name :"), this);
    caption->setObjectName(QStringLiteral("lblStatusName"));
    caption->setFont(ui::namedFont(QStringLiteral("MS Sans Serif"), 9.75, false));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtStatus"));
    // The box's limit matches the Status column of the Status table.
    m_name->setMaxLength(data::schema::maxLength(QStringLiteral("Status"), QStringLiteral("Status")));
    ui::nameControl(m_name, caption);

    // Both buttons share one place; the mode decides which one is there.
    m_add = new QPushButton(QStringLiteral("&Add"), this);
    m_add->setObjectName(QStringLiteral("cmdAdd"));
    m_save = new QPushButton(QStringLiteral("&Save "), this);
    m_save->setObjectName(QStringLiteral("cmdEditStatus"));
    m_add->setVisible(mode == Mode::Add);
    m_save->setVisible(mode == Mode::Edit);
    m_add->setDefault(mode == Mode::Add);
    m_save->setDefault(mode == Mode::Edit);
    connect(m_add, &QPushButton::clicked, this, &frmstatusaddremove::addStatus);
    connect(m_save, &QPushButton::clicked, this, &frmstatusaddremove::saveStatusName);

    auto* layout = new QGridLayout(this);
    layout->addWidget(caption, 0, 0);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(m_add, 1, 1, Qt::AlignLeft);
    layout->addWidget(m_save, 1, 1, Qt::AlignLeft);
    layout->setColumnStretch(1, 1);

    if (mode == Mode::Edit)
        m_name->setText(m_grid->textMatrix(m_row, frmOptions::StatusNameCol));
}

// Only an empty box is refused, and the message box shows the reason.
bool frmstatusaddremove::typedNameIsValid()
{
    // Status names are kept exactly as typed, so spaces alone make a valid name.
    if (!m_name->text().isEmpty())
        return true;
    ui::MessageBox::show(this, QStringLiteral("Please enter a valid status name"));
    return false;
}

// A DuplicateError is caught inside the lambda, so runReportingFailures sees success. The returned
// value therefore combines both flags, and any other failure yields false.
bool frmstatusaddremove::storeReportingDuplicate(const std::function<void(const data::ConnectionScope&)>& store)
{
    bool taken = false;
    const bool stored = ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        try {
            store(connection);
        } catch (const data::DuplicateError&) {
            taken = true;
        }
    });
    // The dialog stays open with the name as typed.
    if (taken)
        ui::MessageBox::show(this, QStringLiteral("This status name already exists. Please enter a new status name"));
    return stored && !taken;
}

void frmstatusaddremove::addStatus()
{
    if (!typedNameIsValid())
        return;
    const QString name = m_name->text();
    qint64 statusId = 0;
    if (!storeReportingDuplicate(
            [&](const data::ConnectionScope& connection) { statusId = data::addStatus(connection, name); }))
        return;
    // The new row's index equals the old row count. Example: a title row plus three statuses means
    // 4 rows, so the new status goes into row 4 with serial 4 and 0 clients.
    const int row = m_grid->rows();
    m_grid->setRows(row + 1);
    m_grid->setTextMatrix(row, frmOptions::SerialCol, QString::number(row));
    m_grid->setTextMatrix(row, frmOptions::StatusNameCol, name);
    m_grid->setTextMatrix(row, frmOptions::ClientsCol, QStringLiteral("0"));
    m_grid->setTextMatrix(row, frmOptions::StatusIdCol, QString::number(static_cast<qint16>(statusId)));
    close();
}

void frmstatusaddremove::saveStatusName()
{
    if (!typedNameIsValid())
        return;
    const QString name = m_name->text();
    // The id comes from the row's hidden StatusIdCol. Only the name cell changes, so the client
    // count stays as it was.
    const auto statusId = static_cast<qint16>(m_grid->textMatrix(m_row, frmOptions::StatusIdCol).toInt());
    if (!storeReportingDuplicate(
            [&](const data::ConnectionScope& connection) { data::renameStatus(connection, statusId, name); }))
        return;
    m_grid->setTextMatrix(m_row, frmOptions::StatusNameCol, name);
    close();
}

} // namespace admin
