/*
 * Tests the user-accounts screen and the account rules behind it against a test database seeded
 * with one "admin" Administrator account. Helpers insert accounts with hashed passwords, read back
 * the stored hash and type, and drive the two halves of the screen. The edit frame works by
 * selecting a grid row, calling ShowSelectedUser, pressing edit, filling the fields and pressing
 * save; the add tab works by filling its fields and pressing cmdAdduser. Answers to confirmation
 * boxes are queued with setNextAnswer before the click that raises them. The last-administrator
 * rule is tested on its own through core::removesLastAdministrator and also through save and
 * remove.
 */
#include "admin/frmUserAccounts.h"
#include "core/AccountRules.h"
#include "core/LoginCheck.h"
#include "data/accounts/CurrentUser.h"
#include "data/accounts/PasswordHash.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using admin::frmUserAccounts;
using Answer = ui::MessageBox::Answer;

// Message texts are compared with the screen's texts verbatim.
const QString kLastAdmin = QStringLiteral("Atleast one of the users should be an administrator");
const QString kAskSave = QStringLiteral("Do you want to save the changes made to this user?");
const QString kAskAdd = QStringLiteral("Do you want to add this user?");

// Inserts directly, past the screen's checks, storing data::hashPassword of the password so that
// verifyPassword and checkLogin can match it.
qint64 addAccount(TestDatabase& db, const QString& name, const QString& password, const QString& type)
{
    db.execute(QStringLiteral("insert into logindata (Username, Password, Usertype) values (?, ?, ?)"),
               {name, data::hashPassword(password), type});
    // The new id is taken as max(UserId), which assumes ids grow with each insert.
    return db.count(QStringLiteral("select max(UserId) from logindata"));
}

// Returns the stored hash for comparisons before and after an action.
QString storedHash(TestDatabase& db, const QString& name)
{
    return db.query(QStringLiteral("select Password from logindata where Username = ?"), {name})
        .text(QStringLiteral("Password"));
}

QString storedType(TestDatabase& db, const QString& name)
{
    return db.query(QStringLiteral("select Usertype from logindata where Username = ?"), {name})
        .text(QStringLiteral("Usertype"));
}

// Row 0 is the header, so 0 means not found.
int rowOfUser(const ui::Grid* grid, const QString& name)
{
    for (int row = 1; row < grid->rows(); ++row) {
        if (grid->textMatrix(row, frmUserAccounts::UserNameCol) == name)
            return row;
    }
    return 0;
}

// Shows one account in the details frame and switches it to edit mode.
void editUser(frmUserAccounts& screen, const QString& name)
{
    const int row = rowOfUser(screen.flxgrdUsers(), name);
    // A failing check here returns only from this helper, but the test is already marked as
    // failed; the name is printed to show which lookup failed.
    QVERIFY2(row > 0, qPrintable(name));
    screen.flxgrdUsers()->setCurrentRow(row);
    // Called directly after setCurrentRow so the frame shows that row without depending on a grid
    // signal.
    screen.ShowSelectedUser();
    // The edit button switches the frame to edit mode, which isEditing() then confirms.
    QTest::mouseClick(screen.cmdEditUser(), Qt::LeftButton);
    QVERIFY(screen.isEditing());
}

void save(frmUserAccounts& screen, const QString& name, const QString& password, const QString& type)
{
    screen.txtUsername()->setText(name);
    screen.txtPassword()->setText(password);
    // setEditText fills the combo's editable text, so placeholders, empty text and types outside
    // its list can all be tried.
    screen.cmbAccounttype()->setEditText(type);
    // The save click may raise a box, so any answer must be queued before calling this.
    QTest::mouseClick(screen.cmdsaveusers(), Qt::LeftButton);
}

void add(frmUserAccounts& screen, const QString& name, const QString& password, const QString& type)
{
    screen.txtAddUsername()->setText(name);
    screen.txtAddpassword()->setText(password);
    screen.cmbAddaccountype()->setEditText(type);
    // As with save, any answer to the add question must be queued before calling this.
    QTest::mouseClick(screen.cmdAdduser(), Qt::LeftButton);
}

} // namespace

class UserAccountsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prepareWidgetTests(); }
    // Clears the recorded boxes before each test so shown().size() counts only that test's boxes.
    void init() { ui::MessageBox::clearShown(); }

    void administratorRule_data();
    void administratorRule();
    void opensWithAccountsListedAndNoPasswordShown();
    void lastAdministratorKeepsType();
    void saveRefusalsKeepTypedValues_data();
    void saveRefusalsKeepTypedValues();
    void answeringNoRestoresStoredValues();
    void emptyPasswordKeepsStoredOneTypedOneReplacesIt();
    void saveWritesOnlyTheShownAccount();
    void addRefusalsKeepTypedValues_data();
    void addRefusalsKeepTypedValues();
    void addStoresTrimmedAccountThatCanLogIn();
    void addAnsweredNoStoresNothing();
    void removeKeepsTheLastAdministratorAndOneself();
};

void UserAccountsTest::administratorRule_data()
{
    QTest::addColumn<QStringList>("storedTypes");
    QTest::addColumn<QString>("shownType");
    QTest::addColumn<QString>("newType");
    QTest::addColumn<bool>("refused");
    const QString admin = QStringLiteral("Administrator");
    const QString normal = QStringLiteral("Normal User");
    // Each row gives the stored types of all accounts, the shown account's type, its new type, and
    // whether the change is refused.
    QTest::newRow("only admin becomes normal") << QStringList{admin, normal} << admin << normal << true;
    // Alone, an Administrator cannot even switch to lower case, because only the exact text
    // "Administrator" counts, as the row below also shows.
    QTest::newRow("only admin, other letter case") << QStringList{admin} << admin << "administrator" << true;
    QTest::newRow("only admin keeps type") << QStringList{admin, normal} << admin << admin << false;
    QTest::newRow("one of two admins") << QStringList{admin, admin} << admin << normal << false;
    QTest::newRow("normal user changes") << QStringList{admin, normal} << normal << "Guest" << false;
    // The lower-case account does not count as an administrator, so the shown one is still the
    // last.
    QTest::newRow("lower-case type is no admin")
        << QStringList{admin, "administrator"} << admin << "administrator" << true;
    // With no administrator stored nothing is refused, because there is no last administrator to
    // lose.
    QTest::newRow("no admin at all") << QStringList{normal} << normal << normal << false;
}

void UserAccountsTest::administratorRule()
{
    QFETCH(QStringList, storedTypes);
    QFETCH(QString, shownType);
    QFETCH(QString, newType);
    QFETCH(bool, refused);
    QCOMPARE(core::removesLastAdministrator(storedTypes, shownType, newType), refused);
}

void UserAccountsTest::opensWithAccountsListedAndNoPasswordShown()
{
    TestDatabase db;
    addAccount(db, QStringLiteral("meera"), QStringLiteral("secret-1"), QStringLiteral("Normal User"));
    frmUserAccounts screen;
    QCOMPARE(screen.windowTitle(), QStringLiteral("User Accounts"));
    // Opens on the add tab, with the add combo on its "Select User type" placeholder.
    QCOMPARE(screen.SSTab2()->currentIndex(), int(frmUserAccounts::AddTab));
    QCOMPARE(screen.cmbAddaccountype()->currentText(), QStringLiteral("Select User type"));
    ui::Grid* grid = screen.flxgrdUsers();
    // Header, seeded admin and the added account make 3 rows; the added one is row 2 with serial
    // 2.
    QCOMPARE(grid->rows(), 3);
    QCOMPARE(grid->textMatrix(0, frmUserAccounts::UserNameCol), QStringLiteral("Users"));
    QCOMPARE(grid->textMatrix(0, frmUserAccounts::UserTypeCol), QStringLiteral("Account Type"));
    QCOMPARE(grid->textMatrix(2, frmUserAccounts::SerialCol), QStringLiteral("2"));
    QCOMPARE(grid->textMatrix(2, frmUserAccounts::UserNameCol), QStringLiteral("meera"));
    QCOMPARE(grid->textMatrix(2, frmUserAccounts::UserTypeCol), QStringLiteral("Normal User"));
    // The password column is empty on every row, header included, and is also hidden.
    for (int row = 0; row < grid->rows(); ++row)
        QVERIFY(grid->textMatrix(row, frmUserAccounts::PasswordCol).isEmpty());
    QVERIFY(grid->isColumnHidden(frmUserAccounts::PasswordCol));
    QVERIFY(grid->isColumnHidden(frmUserAccounts::UserIdCol));

    // The first account is shown, read-only, with an empty masked password box.
    QCOMPARE(screen.txtUsername()->text(), QStringLiteral("admin"));
    QCOMPARE(screen.cmbAccounttype()->currentText(), QStringLiteral("Administrator"));
    QVERIFY(screen.txtPassword()->text().isEmpty());
    QCOMPARE(screen.txtPassword()->echoMode(), QLineEdit::Password);
    QCOMPARE(screen.txtAddpassword()->echoMode(), QLineEdit::Password);
    // View mode: the name box and save are disabled and only edit is enabled.
    QVERIFY(!screen.isEditing());
    QVERIFY(!screen.txtUsername()->isEnabled());
    QVERIFY(!screen.cmdsaveusers()->isEnabled());
    QVERIFY(screen.cmdEditUser()->isEnabled());

    // Moving down the grid shows the next account.
    screen.flxgrdUsers()->setFocus();
    // A key press on the grid refreshes the frame without ShowSelectedUser, and the password box
    // stays empty.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(screen.txtUsername()->text(), QStringLiteral("meera"));
    QVERIFY(screen.txtPassword()->text().isEmpty());
}

void UserAccountsTest::lastAdministratorKeepsType()
{
    TestDatabase db;
    const QString normal = QStringLiteral("Normal User");
    frmUserAccounts screen;

    // Alone, the administrator cannot change type, not even to another letter case,
    // but can change name and password.
    for (const QString& type : {normal, QStringLiteral("administrator")}) {
        ui::MessageBox::clearShown();
        // Each pass enters edit mode again, since the previous refusal left the screen editing
        // with the refused type.
        editUser(screen, QStringLiteral("admin"));
        // An empty password keeps the stored one, so only the type is being tested.
        save(screen, QStringLiteral("admin"), QString(), type);
        QCOMPARE(ui::MessageBox::lastText(), kLastAdmin);
        // Exactly one box: no Yes/No question follows the refusal.
        QCOMPARE(ui::MessageBox::shown().size(), 1);
        QVERIFY(screen.isEditing());
        // The refused type stays in the combo for correction.
        QCOMPARE(screen.cmbAccounttype()->currentText(), type);
        QCOMPARE(storedType(db, QStringLiteral("admin")), QStringLiteral("Administrator"));
    }
    editUser(screen, QStringLiteral("admin"));
    // Queued before saving because the Yes/No box is raised inside the save click.
    ui::MessageBox::setNextAnswer(Answer::Yes);
    // Renaming while keeping the Administrator type is allowed for the last administrator.
    save(screen, QStringLiteral("chief"), QString(), QStringLiteral("Administrator"));
    QCOMPARE(ui::MessageBox::lastText(), kAskSave);
    QCOMPARE(storedType(db, QStringLiteral("chief")), QStringLiteral("Administrator"));

    // With a second administrator the first may step down; then the second is the last.
    addAccount(db, QStringLiteral("ravi"), QStringLiteral("pw"), QStringLiteral("Administrator"));
    // A new screen is built so that its grid includes the account inserted directly.
    frmUserAccounts reopened;
    editUser(reopened, QStringLiteral("chief"));
    ui::MessageBox::setNextAnswer(Answer::Yes);
    save(reopened, QStringLiteral("chief"), QString(), normal);
    QCOMPARE(ui::MessageBox::lastText(), kAskSave);
    QCOMPARE(storedType(db, QStringLiteral("chief")), normal);
    QCOMPARE(reopened.flxgrdUsers()->textMatrix(rowOfUser(reopened.flxgrdUsers(), QStringLiteral("chief")),
                                                frmUserAccounts::UserTypeCol),
             normal);

    // The second account is now the only stored Administrator, so its change is refused before any
    // question, and no answer is queued.
    editUser(reopened, QStringLiteral("ravi"));
    save(reopened, QStringLiteral("ravi"), QString(), normal);
    QCOMPARE(ui::MessageBox::lastText(), kLastAdmin);
    QCOMPARE(storedType(db, QStringLiteral("ravi")), QStringLiteral("Administrator"));
}

void UserAccountsTest::saveRefusalsKeepTypedValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("no name") << QString() << "Administrator"
                             << "Username cannot be null";
    QTest::newRow("placeholder type") << "admin"
                                      << "Select Account type"
                                      << "Please select the Account type";
    // Both the placeholder and empty text count as no type.
    QTest::newRow("no type") << "admin" << QString() << "Please select the Account type";
}

void UserAccountsTest::saveRefusalsKeepTypedValues()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, message);
    TestDatabase db;
    const QString before = storedHash(db, QStringLiteral("admin"));
    frmUserAccounts screen;
    editUser(screen, QStringLiteral("admin"));
    // A password is typed so the test can check that it survives the refusal and that the stored
    // hash is unchanged.
    save(screen, name, QStringLiteral("typed-pass"), type);
    // One box only: the refusal comes without the save question.
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QCOMPARE(ui::MessageBox::lastText(), message);
    QVERIFY(screen.isEditing());
    QCOMPARE(screen.txtUsername()->text(), name);
    QCOMPARE(screen.txtPassword()->text(), QStringLiteral("typed-pass"));
    QCOMPARE(storedHash(db, QStringLiteral("admin")), before);
}

void UserAccountsTest::answeringNoRestoresStoredValues()
{
    TestDatabase db;
    frmUserAccounts screen;
    editUser(screen, QStringLiteral("admin"));
    // No to the save question ends edit mode and reloads the stored name with an empty password
    // box, and the seeded password still verifies.
    ui::MessageBox::setNextAnswer(Answer::No);
    save(screen, QStringLiteral("renamed"), QStringLiteral("other-pass"), QStringLiteral("Administrator"));

    QCOMPARE(ui::MessageBox::lastText(), kAskSave);
    QCOMPARE(ui::MessageBox::shown().constLast().buttons, ui::MessageBox::Buttons::YesNo);
    QVERIFY(!screen.isEditing());
    QCOMPARE(screen.txtUsername()->text(), QStringLiteral("admin"));
    QVERIFY(screen.txtPassword()->text().isEmpty());
    QCOMPARE(db.count(QStringLiteral("select count(*) from logindata where Username = 'admin'")), 1);
    QVERIFY(data::verifyPassword(storedHash(db, QStringLiteral("admin")), TestDatabase::adminPassword()));
}

void UserAccountsTest::emptyPasswordKeepsStoredOneTypedOneReplacesIt()
{
    TestDatabase db;
    frmUserAccounts screen;
    const QString original = storedHash(db, QStringLiteral("admin"));

    // Both an empty box and spaces only keep the stored hash, and the padded name is saved
    // trimmed, because the lookup by "admin" still finds the row.
    for (const QString& left : {QString(), QStringLiteral("   ")}) {
        editUser(screen, QStringLiteral("admin"));
        ui::MessageBox::setNextAnswer(Answer::Yes);
        save(screen, QStringLiteral("  admin "), left, QStringLiteral("Administrator"));
        QCOMPARE(ui::MessageBox::lastText(), kAskSave);
        QCOMPARE(storedHash(db, QStringLiteral("admin")), original);
    }

    editUser(screen, QStringLiteral("admin"));
    ui::MessageBox::setNextAnswer(Answer::Yes);
    // The password is trimmed as well: " n3w-pass " logs in as "n3w-pass".
    save(screen, QStringLiteral("admin"), QStringLiteral(" n3w-pass "), QStringLiteral("Administrator"));
    const QString replaced = storedHash(db, QStringLiteral("admin"));
    QVERIFY(replaced != original);
    // The stored value is a hash, never the plain text.
    QVERIFY(!replaced.contains(QStringLiteral("n3w-pass")));
    QVERIFY(data::verifyPassword(replaced, QStringLiteral("n3w-pass")));
    QVERIFY(core::checkLogin(QStringLiteral("admin"), QStringLiteral("n3w-pass")).matched);
    // The seeded password no longer logs in.
    QVERIFY(!core::checkLogin(QStringLiteral("admin"), TestDatabase::adminPassword()).matched);
    // Back in view mode, the box is empty again.
    QVERIFY(!screen.isEditing());
    QVERIFY(screen.txtPassword()->text().isEmpty());
}

void UserAccountsTest::saveWritesOnlyTheShownAccount()
{
    TestDatabase db;
    addAccount(db, QStringLiteral("meera"), QStringLiteral("pw-m"), QStringLiteral("Normal User"));
    addAccount(db, QStringLiteral("zoe"), QStringLiteral("pw-z"), QStringLiteral("Normal User"));
    frmUserAccounts screen;
    // The edit tab is made current and the screen shown so that the key press reaches the grid.
    screen.SSTab2()->setCurrentIndex(frmUserAccounts::EditTab);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    editUser(screen, QStringLiteral("meera"));
    // An edit left half-done that the jump must throw away.
    screen.txtUsername()->setText(QStringLiteral("half-typed"));

    // A key that jumps the selection shows the account it lands on, dropping the typing.
    ui::Grid* grid = screen.flxgrdUsers();
    grid->setFocus();
    // From the second account, PageDown lands on the last row, the third account, since the grid
    // has only four rows.
    QTest::keyClick(grid, Qt::Key_PageDown);
    QCOMPARE(grid->currentRow(), rowOfUser(grid, QStringLiteral("zoe")));
    QCOMPARE(screen.txtUsername()->text(), QStringLiteral("zoe"));
    QVERIFY(!screen.isEditing());

    QTest::mouseClick(screen.cmdEditUser(), Qt::LeftButton);
    ui::MessageBox::setNextAnswer(Answer::Yes);
    save(screen, QStringLiteral("zoe2"), QString(), QStringLiteral("Normal User"));
    // Each of the three names is present once, so only the shown account was renamed, and the
    // half-typed name was never stored.
    QCOMPARE(db.count(QStringLiteral("select count(*) from logindata where Username in ('zoe2', 'meera', 'admin')")),
             3);
    QCOMPARE(db.count(QStringLiteral("select count(*) from logindata where Username = 'half-typed'")), 0);
    QCOMPARE(screen.txtUsername()->text(), QStringLiteral("zoe2"));
}

void UserAccountsTest::addRefusalsKeepTypedValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("no name") << QString() << "pw"
                             << "Normal User"
                             << "Username cannot be null";
    QTest::newRow("no password") << "bob" << QString() << "Normal User"
                                 << "Password cannot be blank";
    // A password of spaces counts as blank, and both placeholder texts count as no type.
    QTest::newRow("spaces for password") << "bob"
                                         << "   "
                                         << "Normal User"
                                         << "Password cannot be blank";
    QTest::newRow("first placeholder") << "bob"
                                       << "pw"
                                       << "Select User type"
                                       << "Please select the Account type";
    QTest::newRow("later placeholder") << "bob"
                                       << "pw"
                                       << "Select Account type"
                                       << "Please select the Account type";
    QTest::newRow("no type") << "bob"
                             << "pw" << QString() << "Please select the Account type";
}

void UserAccountsTest::addRefusalsKeepTypedValues()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, type);
    QFETCH(QString, message);
    TestDatabase db;
    frmUserAccounts screen;
    add(screen, name, password, type);
    // One box, the refusal; only the seeded account remains and every add field keeps its text.
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QCOMPARE(ui::MessageBox::lastText(), message);
    QCOMPARE(db.count(QStringLiteral("select count(*) from logindata")), 1);
    QCOMPARE(screen.txtAddUsername()->text(), name);
    QCOMPARE(screen.txtAddpassword()->text(), password);
    QCOMPARE(screen.cmbAddaccountype()->currentText(), type);
}

void UserAccountsTest::addStoresTrimmedAccountThatCanLogIn()
{
    TestDatabase db;
    frmUserAccounts screen;
    const QString shownBefore = screen.txtUsername()->text();
    ui::MessageBox::setNextAnswer(Answer::Yes);
    // Spaces around the name, password and type are trimmed before storing.
    add(screen, QStringLiteral("  bob "), QStringLiteral(" pass word "), QStringLiteral(" Normal User  "));
    QCOMPARE(ui::MessageBox::lastText(), kAskAdd);
    QCOMPARE(ui::MessageBox::shown().constLast().buttons, ui::MessageBox::Buttons::YesNo);

    QCOMPARE(storedType(db, QStringLiteral("bob")), QStringLiteral("Normal User"));
    const core::LoginResult login = core::checkLogin(QStringLiteral("bob"), QStringLiteral("pass word"));
    QVERIFY(login.matched);
    // A Normal User login comes back with toolsEnabled false.
    QVERIFY(!login.toolsEnabled);
    ui::Grid* grid = screen.flxgrdUsers();
    // The grid gains the new account as row 2, with its password cell empty.
    QCOMPARE(grid->rows(), 3);
    QCOMPARE(grid->textMatrix(2, frmUserAccounts::SerialCol), QStringLiteral("2"));
    QCOMPARE(grid->textMatrix(2, frmUserAccounts::UserNameCol), QStringLiteral("bob"));
    QVERIFY(grid->textMatrix(2, frmUserAccounts::PasswordCol).isEmpty());
    // After adding, the add fields are cleared and the combo shows "Select Account type" rather
    // than the text it opened with, while the edit frame keeps its account.
    QVERIFY(screen.txtAddUsername()->text().isEmpty());
    QVERIFY(screen.txtAddpassword()->text().isEmpty());
    QCOMPARE(screen.cmbAddaccountype()->currentText(), QStringLiteral("Select Account type"));
    QCOMPARE(screen.txtUsername()->text(), shownBefore);

    // A second "bob" could not be told from the first at login: it is refused, and
    // what was typed stays for a new name.
    QCOMPARE(screen.txtAddUsername()->maxLength(), 255);
    ui::MessageBox::setNextAnswer(Answer::Yes);
    add(screen, QStringLiteral("bob"), QStringLiteral("another"), QStringLiteral("Administrator"));
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("This user name already exists. Please enter a new user name"));
    QCOMPARE(db.count(QStringLiteral("select count(*) from logindata where Username = 'bob'")), 1);
    QCOMPARE(grid->rows(), 3);
    // The typed name stays in the add box so a new one can be chosen.
    QCOMPARE(screen.txtAddUsername()->text(), QStringLiteral("bob"));
}

void UserAccountsTest::addAnsweredNoStoresNothing()
{
    TestDatabase db;
    frmUserAccounts screen;
    // No to the add question stores nothing, leaves the grid at header plus admin, and still
    // clears the add fields.
    ui::MessageBox::setNextAnswer(Answer::No);
    add(screen, QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("Normal User"));
    QCOMPARE(ui::MessageBox::lastText(), kAskAdd);
    QCOMPARE(db.count(QStringLiteral("select count(*) from logindata")), 1);
    QCOMPARE(screen.flxgrdUsers()->rows(), 2);
    QVERIFY(screen.txtAddUsername()->text().isEmpty());
    QCOMPARE(screen.cmbAddaccountype()->currentText(), QStringLiteral("Select Account type"));
}

void UserAccountsTest::removeKeepsTheLastAdministratorAndOneself()
{
    TestDatabase db;
    addAccount(db, QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("Normal User"));
    addAccount(db, QStringLiteral("carol"), QStringLiteral("pw"), QStringLiteral("Administrator"));
    // Makes the third account the logged-in user for the remove checks; it is reset at the end so
    // later tests do not inherit it.
    data::CurrentUser().userName = QStringLiteral("carol");
    frmUserAccounts screen;
    ui::Grid* grid = screen.flxgrdUsers();
    // Selects the named row, refreshes the frame and presses remove, so any answer must be queued
    // before calling.
    const auto remove = [&](const QString& name) {
        grid->setCurrentRow(rowOfUser(grid, name));
        screen.ShowSelectedUser();
        QTest::mouseClick(screen.cmdRemoveUser(), Qt::LeftButton);
    };

    // Removing the logged-in account is refused.
    remove(QStringLiteral("carol"));
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("You cannot remove the account you are logged in with."));
    ui::MessageBox::setNextAnswer(Answer::No);
    // No keeps all three accounts, and the grid keeps its 4 rows.
    remove(QStringLiteral("bob"));
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("Do you want to remove the user bob?"));
    QCOMPARE(db.count(QStringLiteral("select count(*) from logindata")), 3);
    QCOMPARE(grid->rows(), 4);

    ui::MessageBox::setNextAnswer(Answer::Yes);
    // Yes deletes the account, drops its grid row, and its login stops matching.
    remove(QStringLiteral("bob"));
    QCOMPARE(grid->rows(), 3);
    QCOMPARE(rowOfUser(grid, QStringLiteral("bob")), 0);
    QCOMPARE(db.count(QStringLiteral("select count(*) from logindata where Username = 'bob'")), 0);
    QVERIFY(!core::checkLogin(QStringLiteral("bob"), QStringLiteral("pw")).matched);

    // With carol a normal user, admin is the last administrator.
    db.execute(QStringLiteral("update logindata set Usertype = 'Normal User' where Username = 'carol'"));
    ui::MessageBox::clearShown();
    // A new screen reads the changed type.
    frmUserAccounts again;
    again.flxgrdUsers()->setCurrentRow(rowOfUser(again.flxgrdUsers(), QStringLiteral("admin")));
    again.ShowSelectedUser();
    QTest::mouseClick(again.cmdRemoveUser(), Qt::LeftButton);
    // Only the refusal box appears, with no question before it.
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QCOMPARE(ui::MessageBox::lastText(), kLastAdmin);
    QCOMPARE(db.count(QStringLiteral("select count(*) from logindata where Username = 'admin'")), 1);
    data::CurrentUser() = {};
}

// QTEST_MAIN supplies main() to run every private slot, and the .moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(UserAccountsTest)
#include "test_user_accounts.moc"
