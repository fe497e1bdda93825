/*
 * Builds a two-tab window: one page adds an account, the other lists accounts in a grid beside a
 * details frame where one of them is viewed, edited or removed. load() writes the grid titles,
 * reads the accounts through a ConnectionScope, sizes the columns, selects the first row and shows
 * it. Selecting a row copies it into the frame in view mode; Edit unlocks the boxes. Save, Add and
 * Remove check rules from core, ask for confirmation, write through data and then refill the grid
 * from the database. m_filling mutes the row-change handler while rows are rewritten or selected
 * by code, and m_shownUserId with m_shownType hold the account the frame shows.
 */
#include "admin/frmUserAccounts.h"

#include "admin/ChildWindow.h"
#include "data/accounts/AccountTable.h"
#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "data/engine/WriteErrors.h"
#include "data/schema/Schema.h"
#include "ui/Failures.h"
#include "ui/Grid.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace admin {
namespace {

// setEditing uses kEditBackground for unlocked detail boxes and kViewBackground for locked ones;
// kLabelText colours the captions and kFrameCaptionBlue the frame captions.
constexpr quint32 kFrameCaptionBlue = 0x00FF0000;
constexpr quint32 kLabelText = 0x00000000;
constexpr quint32 kViewBackground = 0x8000000A;
constexpr quint32 kEditBackground = 0x80000005;

// A type box starts with no item selected and this text in its edit field. After an add,
// resetAddFrame puts kLaterPlaceholder there instead.
const QString kFirstPlaceholder = QStringLiteral("Select User type");
const QString kLaterPlaceholder = QStringLiteral("Select Account type");
const QString kUserNameTaken = QStringLiteral("This user name already exists. Please enter a new user name");
const QString kLastAdministrator = QStringLiteral("Atleast one of the users should be an administrator");
// Only accounts whose listing has no server login get this text; the others leave the login cell
// empty.
const QString kNoServerLogin = QStringLiteral("(no server login)");
// One column for each UserColumn value, SerialCol through LoginCol.
constexpr int kColumns = 6;

// An empty name never matches, so a blank cell or an absent row never counts as the logged-in
// account.
bool isShownUserLoggedIn(const QString& shownName)
{
    return !shownName.isEmpty() && shownName == data::CurrentUser().userName;
}

// The caption colour comes from the palette's WindowText role.
QGroupBox* detailsFrame(const QString& name)
{
    auto* frame = new QGroupBox(QStringLiteral("User Details"));
    frame->setObjectName(name);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::WindowText, ui::colorFromBgr(kFrameCaptionBlue));
    frame->setPalette(palette);
    return frame;
}

// The box is editable so setEditText can show a placeholder or a stored type that is not one of
// its two items. NoInsert keeps typed text out of the item list. Because of this, currentText()
// returns the edit text, placeholder included, and that is what the save and add checks receive.
QComboBox* typeBox(const QString& name)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setEditable(true);
    box->lineEdit()->setMaxLength(data::schema::maxLength(QStringLiteral("logindata"), QStringLiteral("Usertype")));
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems({core::administratorType(), QStringLiteral("Normal User")});
    box->setCurrentIndex(-1);
    box->setEditText(kFirstPlaceholder);
    return box;
}

// When masked is true, the box uses password echo mode, so the typed characters stay hidden.
QLineEdit* lineEdit(const QString& name, bool masked)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The three labelled entries of a details frame.
void addEntries(QFormLayout* form, QLineEdit* name, QLineEdit* password, QComboBox* type)
{
    // Gives the add frame and the details frame the same captions, in the same order.
    const std::pair<QString, QWidget*> rows[] = {
        {QStringLiteral("User Name      :"), name},
        {QStringLiteral("Password        :"), password},
        {QStringLiteral("User Type  :"), type},
    };
    for (const auto& [caption, control] : rows) {
        auto* label = new QLabel(caption);
        ui::setForeground(label, kLabelText);
        ui::nameControl(control, label);
        form->addRow(label, control);
    }
}

} // namespace

// Both pages must exist before load(), which fills m_grid and selects a tab. The accounts are
// therefore read as soon as the window is constructed.
frmUserAccounts::frmUserAccounts(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("User Accounts"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab2"));
    m_tabs->addTab(buildAddPage(), QStringLiteral("Add New User"));
    m_tabs->addTab(buildEditPage(), QStringLiteral("Edit Existing User"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_tabs);

    load();
}

// The frame sits between stretches vertically and horizontally. The 1:3:1 factors give it about
// three fifths of the page width.
QWidget* frmUserAccounts::buildAddPage()
{
    auto* page = new QWidget;
    auto* frame = detailsFrame(QStringLiteral("frameAdduser"));
    m_addName = lineEdit(QStringLiteral("txtAddUsername"), false);
    m_addName->setMaxLength(data::schema::maxLength(QStringLiteral("logindata"), QStringLiteral("Username")));
    m_addPassword = lineEdit(QStringLiteral("txtAddpassword"), true);
    m_addType = typeBox(QStringLiteral("cmbAddaccountype"));
    m_addUser = new QPushButton(QStringLiteral("&Add User"));
    m_addUser->setObjectName(QStringLiteral("cmdAdduser"));
    connect(m_addUser, &QPushButton::clicked, this, &frmUserAccounts::addUser);

    auto* form = new QFormLayout;
    addEntries(form, m_addName, m_addPassword, m_addType);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addLayout(form);
    frameLayout->addWidget(m_addUser, 0, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(frame, 3);
    centred->addStretch(1);
    layout->addLayout(centred);
    layout->addStretch(1);
    return page;
}

// The grid's current row drives the details frame. Clicks reach it through cellClicked, keyboard
// moves through the selection model, and both guards keep header clicks and code-driven changes
// from refreshing it.
QWidget* frmUserAccounts::buildEditPage()
{
    auto* page = new QWidget;
    m_grid = new ui::Grid(page);
    m_grid->setObjectName(QStringLiteral("flxgrdUsers"));
    m_grid->setWholeRowSelection(true);
    m_grid->setCols(kColumns);
    ui::nameControl(m_grid, QStringLiteral("Users"));
    connect(m_grid, &ui::Grid::cellClicked, this, [this](int row, int) {
        // Row 0 holds the column titles, so clicking it leaves the frame unchanged.
        if (row > 0)
            ShowSelectedUser();
    });
    // Every key that moves the selection (arrows, Page Up/Down, Home, End) shows the
    // account it lands on, so the frame never holds another account's details.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // While m_filling is set, the grid is being rebuilt or selected by code, and the caller
        // shows the account itself once it is done.
        if (!m_filling)
            ShowSelectedUser();
    });

    m_details = detailsFrame(QStringLiteral("frmViewUser"));
    m_name = lineEdit(QStringLiteral("txtUsername"), false);
    m_name->setMaxLength(data::schema::maxLength(QStringLiteral("logindata"), QStringLiteral("Username")));
    m_password = lineEdit(QStringLiteral("txtPassword"), true);
    m_password->setPlaceholderText(QStringLiteral("(unchanged)"));
    m_type = typeBox(QStringLiteral("cmbAccounttype"));
    m_edit = new QPushButton(QStringLiteral("&Edit Details"));
    m_edit->setObjectName(QStringLiteral("cmdEditUser"));
    m_save = new QPushButton(QStringLiteral("&Save"));
    m_save->setObjectName(QStringLiteral("cmdsaveusers"));
    m_cancel = new QPushButton(QStringLiteral("Ca&ncel"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_remove = new QPushButton(QStringLiteral("&Remove User"));
    m_remove->setObjectName(QStringLiteral("cmdRemoveUser"));
    connect(m_remove, &QPushButton::clicked, this, &frmUserAccounts::removeShownUser);
    connect(m_edit, &QPushButton::clicked, this, [this] { setEditing(true); });
    connect(m_save, &QPushButton::clicked, this, &frmUserAccounts::saveShownUser);
    // Cancel re-reads the current row, which drops whatever was typed and returns the frame to
    // view mode.
    connect(m_cancel, &QPushButton::clicked, this, &frmUserAccounts::ShowSelectedUser);

    auto* form = new QFormLayout;
    addEntries(form, m_name, m_password, m_type);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_edit);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto* frameLayout = new QVBoxLayout(m_details);
    frameLayout->addLayout(form);
    frameLayout->addLayout(buttons);
    frameLayout->addWidget(m_remove, 0, Qt::AlignRight);
    frameLayout->addStretch(1);

    // There is no horizontal scroll bar; load() instead gives the grid a minimum width that fits
    // its visible columns.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(m_grid);
    layout->addWidget(m_details, 1);
    return page;
}

void frmUserAccounts::load()
{
    // The titles go in row 0, and account rows start at 1.
    m_tabs->setCurrentIndex(AddTab);
    m_grid->setTextMatrix(0, SerialCol, QStringLiteral("Sl"));
    m_grid->setTextMatrix(0, UserNameCol, QStringLiteral("Users"));
    m_grid->setTextMatrix(0, UserTypeCol, QStringLiteral("Account Type"));
    m_grid->setTextMatrix(0, LoginCol, QStringLiteral("Server Login"));

    ui::runReportingFailures(this, [this] {
        data::ConnectionScope connection;
        // m_serverLogins is set before the widths below are chosen. If the read fails first, it
        // stays false and the login column stays hidden.
        m_serverLogins = data::logsInAsPerson();
        FillUserGrid(connection);
    });
    // Widths are in twips, and a width of 0 hides PasswordCol and UserIdCol. With server logins
    // the visible total is 250+1500+1500+1800 = 5050 twips; without them the total is 3250.
    const int widths[kColumns] = {250, 1500, 0, 1500, 0, m_serverLogins ? 1800 : 0};
    int shown = 0;
    for (int col = 0; col < kColumns; ++col) {
        m_grid->setColWidthTwips(col, widths[col]);
        shown += widths[col];
    }
    // The grid is as wide as its visible columns, so none of them is cut off.
    m_grid->setMinimumWidth(ui::twipsToPixels(shown) + m_grid->verticalScrollBar()->sizeHint().width() +
                            2 * m_grid->frameWidth());
    // The row is set with m_filling raised so the handler stays quiet, and ShowSelectedUser then
    // runs exactly once.
    m_filling = true;
    m_grid->setCurrentRow(1);
    m_filling = false;
    ShowSelectedUser();
}

void frmUserAccounts::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show settles the window at 7545×4695 twips; m_settled keeps later shows from
    // resizing it again.
    if (!m_settled) {
        m_settled = true;
        settleInWorkspace(this, QSize(ui::twipsToPixels(7545), ui::twipsToPixels(4695)));
    }
}

void frmUserAccounts::FillUserGrid(const data::ConnectionScope& connection)
{
    const std::vector<data::AccountListing> accounts = data::readAccounts(connection);
    m_filling = true;
    // One row per account plus the title row. Example: three accounts give 4 rows, numbered 1 to 3
    // in SerialCol.
    m_grid->setRows(static_cast<int>(accounts.size()) + 1);
    int row = 1;
    for (const data::AccountListing& account : accounts) {
        m_grid->setTextMatrix(row, SerialCol, QString::number(row));
        m_grid->setTextMatrix(row, UserNameCol, account.userName);
        m_grid->setTextMatrix(row, UserTypeCol, account.userType);
        // The id lives as text in the hidden column. ShowSelectedUser and the status checks read
        // it back from there.
        m_grid->setTextMatrix(row, UserIdCol, QString::number(account.userId));
        m_grid->setTextMatrix(row, LoginCol, account.hasServerLogin ? QString() : kNoServerLogin);
        ++row;
    }
    m_filling = false;
}

void frmUserAccounts::ShowSelectedUser()
{
    const int row = m_grid->currentRow();
    // When there is no account row, the frame shows id 0, which disables Edit and Remove. Ids are
    // narrowed to qint16.
    m_shownUserId = row > 0 ? static_cast<qint16>(m_grid->textMatrix(row, UserIdCol).toInt()) : 0;
    m_shownType = row > 0 ? m_grid->textMatrix(row, UserTypeCol) : QString();
    m_name->setText(row > 0 ? m_grid->textMatrix(row, UserNameCol) : QString());
    m_password->clear();
    // With no item selected, the edit text shows the stored type exactly, even if it is not one of
    // the two listed items.
    m_type->setCurrentIndex(-1);
    m_type->setEditText(m_shownType);
    setEditing(false);
}

void frmUserAccounts::setEditing(bool editing)
{
    m_editing = editing;
    for (QLineEdit* box : {m_name, m_password}) {
        box->setEnabled(editing);
        ui::setBackground(box, editing ? kEditBackground : kViewBackground);
    }
    m_type->setEnabled(editing);
    // With no account shown there is nothing to edit.
    m_edit->setEnabled(!editing && m_shownUserId != 0);
    m_remove->setEnabled(!editing && m_shownUserId != 0);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
}

void frmUserAccounts::saveShownUser()
{
    const core::TypedAccount typed{m_name->text(), m_password->text(), m_type->currentText()};
    // The order of checks matters: first the typed values, then the administrator rule, then the
    // rename rule. Only after all three is the user asked to confirm.
    if (const QString refusal = core::refusalToSave(typed); !refusal.isEmpty()) {
        ui::MessageBox::show(this, refusal);
        return;
    }
    // The types come from the grid as last read, with the shown account's old type replaced by the
    // typed one.
    if (core::removesLastAdministrator(storedTypes(), m_shownType, typed.userType)) {
        ui::MessageBox::show(this, kLastAdministrator);
        return;
    }
    // The check compares the name as accountToStore would write it, not the raw text, against the
    // name in the grid.
    const QString shownName = m_grid->textMatrix(m_grid->currentRow(), UserNameCol);
    if (m_serverLogins && isShownUserLoggedIn(shownName) && core::accountToStore(typed).userName != shownName) {
        // The server keeps the name of a login at work.
        ui::MessageBox::show(this, QStringLiteral("You cannot rename the account you are logged in with. Another "
                                                  "administrator can."));
        return;
    }
    // Answering No falls through to ShowSelectedUser, which discards the edits.
    if (ui::MessageBox::show(this, QStringLiteral("Do you want to save the changes made to this user?"),
                             ui::MessageBox::Buttons::YesNo) == ui::MessageBox::Answer::Yes) {
        const core::TypedAccount stored = core::accountToStore(typed);
        bool taken = false;
        // On a duplicate the lambda returns normally, so saved is true. It is taken that keeps the
        // typed values on screen and skips the refill.
        const bool saved = ui::runReportingFailures(this, [&] {
            data::ConnectionScope connection;
            try {
                data::updateAccount(connection, m_shownUserId, stored.userName, stored.password, stored.userType);
            } catch (const data::DuplicateError&) {
                taken = true;
                return;
            }
            FillUserGrid(connection);
        });
        if (taken)
            ui::MessageBox::show(this, kUserNameTaken);
        // A failed write keeps what was typed, so nothing is lost.
        if (!saved || taken)
            return;
    }
    // After a successful save the grid has been refilled, and this re-reads the current row in
    // view mode.
    ShowSelectedUser();
}

void frmUserAccounts::addUser()
{
    // The rules come from core::refusalToAdd, which is a different check from the one Save uses.
    const core::TypedAccount typed{m_addName->text(), m_addPassword->text(), m_addType->currentText()};
    if (const QString refusal = core::refusalToAdd(typed); !refusal.isEmpty()) {
        ui::MessageBox::show(this, refusal);
        return;
    }
    // Answering No still reaches resetAddFrame, so the entries are cleared.
    if (ui::MessageBox::show(this, QStringLiteral("Do you want to add this user?"), ui::MessageBox::Buttons::YesNo) ==
        ui::MessageBox::Answer::Yes) {
        const core::TypedAccount stored = core::accountToStore(typed);
        bool taken = false;
        // A duplicate name skips the grid refill and keeps the add entries for correction.
        const bool added = ui::runReportingFailures(this, [&] {
            data::ConnectionScope connection;
            try {
                data::addAccount(connection, stored.userName, stored.password, stored.userType);
            } catch (const data::DuplicateError&) {
                taken = true;
                return;
            }
            FillUserGrid(connection);
        });
        if (taken)
            ui::MessageBox::show(this, kUserNameTaken);
        if (!added || taken)
            return;
    }
    resetAddFrame();
}

// The list reflects the database as of the last fill, not any values typed in the frame.
QStringList frmUserAccounts::storedTypes() const
{
    QStringList types;
    for (int row = 1; row < m_grid->rows(); ++row)
        types << m_grid->textMatrix(row, UserTypeCol);
    return types;
}

void frmUserAccounts::removeShownUser()
{
    const int row = m_grid->currentRow();
    // Row 0 or id 0 means no account is shown, so the method does nothing.
    if (row <= 0 || m_shownUserId == 0)
        return;
    const QString shownName = m_grid->textMatrix(row, UserNameCol);
    if (isShownUserLoggedIn(shownName)) {
        ui::MessageBox::show(this, QStringLiteral("You cannot remove the account you are logged in with."));
        return;
    }
    // An empty new type treats the removal as the account losing its type, so removing the only
    // administrator is refused.
    if (core::removesLastAdministrator(storedTypes(), m_shownType, QString())) {
        ui::MessageBox::show(this, kLastAdministrator);
        return;
    }
    // The question also names the server login when each person logs in with one.
    const QString question = m_serverLogins ? QStringLiteral("Do you want to remove the user %1 and their server "
                                                             "login?")
                                            : QStringLiteral("Do you want to remove the user %1?");
    if (ui::MessageBox::show(this, question.arg(shownName), ui::MessageBox::Buttons::YesNo) !=
        ui::MessageBox::Answer::Yes)
        return;
    const bool removed = ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        data::removeAccount(connection, m_shownUserId);
        FillUserGrid(connection);
    });
    if (!removed)
        return;
    m_filling = true;
    // Keeps the same position, clamped to the new last row. Example: removing row 3 of 3 leaves 3
    // grid rows, and min(3, 2) selects row 2. If no accounts remain, the result is row 0 and the
    // frame clears.
    m_grid->setCurrentRow(std::min(row, m_grid->rows() - 1));
    m_filling = false;
    ShowSelectedUser();
}

void frmUserAccounts::resetAddFrame()
{
    m_addName->clear();
    m_addPassword->clear();
    // Index -1 with the later placeholder puts the type box back in its unselected state.
    m_addType->setCurrentIndex(-1);
    m_addType->setEditText(kLaterPlaceholder);
}

} // namespace admin
