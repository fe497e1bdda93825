/*
 * Checks the login: core::checkLogin's exact comparison of a typed name and password against the
 * logindata rows, and how the frmUser screen behaves around that check. Each test builds its own
 * TestDatabase and may add accounts with hashed passwords through addAccounts. It then calls
 * checkLogin directly or types into the login screen and presses Return. Afterwards it checks the
 * message boxes ui::MessageBox recorded, data::CurrentUser, whether a connection was left open and
 * which screens ui::Screens holds. cleanup closes every screen, destroys them and clears the user
 * and the recorded messages, so each test starts with no main window.
 */
#include "app/MDIForm1.h"
#include "app/ScreenCatalog.h"
#include "app/frmUser.h"
#include "core/LoginCheck.h"
#include "data/accounts/CurrentUser.h"
#include "data/accounts/PasswordHash.h"
#include "data/engine/Connection.h"
#include "data/schema/UpgradeNotes.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using Accounts = QList<QVariantList>; // stored Username, Password, Usertype

// Qt Test runs initTestCase once and cleanup after every test slot; typedPairIsComparedExactly
// runs once for each row that its _data slot adds.
class LoginTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void typedPairIsComparedExactly_data();
    void typedPairIsComparedExactly();

    void enterLogsInAndOpensTheMainWindow();
    void failedLoginEmptiesTheBoxesAndSaysSoInRed();
    void unreadableDatabaseIsReportedAndLoginScreenStaysUsable();
    void toolsFollowEachLogin();
    void upgradeNotesAreToldToTheNextAdministratorOnce();
};

namespace {

// Accounts must hold the stored form of a password, or checkLogin cannot match it. The "password
// stored unhashed" row shows that a plain-text Password column never matches.
QVariant hashed(const QString& password)
{
    return data::hashPassword(password);
}

// Each account is a three-value list bound by position to the Username, Password and Usertype
// placeholders, one insert per account.
void addAccounts(TestDatabase& db, const Accounts& accounts)
{
    for (const QVariantList& account : accounts)
        db.execute(QStringLiteral("insert into logindata (Username, Password, Usertype) values (?, ?, ?)"), account);
}

// qobject_cast yields null if the Login screen is not a frmUser, so callers that depend on it
// check the result first.
app::frmUser* showLoginScreen()
{
    return qobject_cast<app::frmUser*>(ui::Screens::show(ui::Screen::Login));
}

// Pressing Return in the password box, rather than clicking cmdUser, tests the keyboard path to
// the login.
void typeAndEnter(app::frmUser* login, const QString& user, const QString& password)
{
    login->txtuser()->setText(user);
    login->txtPassword()->setText(password);
    QTest::keyClick(login->txtPassword(), Qt::Key_Return);
}

// Returns null while no main window exists; the failed-login tests rely on that to show that no
// login took place.
app::MDIForm1* mainWindow()
{
    return ui::Screens::find<app::MDIForm1>(ui::Screen::MainWindow);
}

} // namespace

// Screens must be defined before any test asks ui::Screens to show or find one.
void LoginTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
}

// Closed screens are only scheduled for deletion, so the DeferredDelete events are sent here. That
// destroys them before the next test looks screens up by kind.
void LoginTest::cleanup()
{
    ui::Screens::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    data::CurrentUser() = {};
    ui::MessageBox::clearShown();
}

// The columns are extra accounts added next to the ones TestDatabase already holds, the typed
// pair, and the expected matched and toolsEnabled of the LoginResult. The first rows use the
// built-in admin account with TestDatabase::adminPassword.
void LoginTest::typedPairIsComparedExactly_data()
{
    QTest::addColumn<Accounts>("accounts");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<bool>("toolsEnabled");

    const QString admin = QStringLiteral("admin");
    const QString pass = TestDatabase::adminPassword();
    const QString normal = QStringLiteral("Normal User");
    const QString administrator = QStringLiteral("Administrator");
    const QString sam = QStringLiteral("sam");
    const QString pw = QStringLiteral("s3cret");

    // Only the exact pair matches. A change of case or one trailing space in either box is enough
    // to fail, so no trimming or case folding is done. On a failed match the expected toolsEnabled
    // stays true.
    QTest::newRow("exact pair") << Accounts{} << admin << pass << true << true;
    QTest::newRow("name in another case") << Accounts{} << QStringLiteral("Admin") << pass << false << true;
    QTest::newRow("name with a trailing space") << Accounts{} << admin + u' ' << pass << false << true;
    QTest::newRow("password in another case") << Accounts{} << admin << pass.toUpper() << false << true;
    QTest::newRow("password with a trailing space") << Accounts{} << admin << pass + u' ' << false << true;
    // An empty name and password also fail, even though the database holds accounts.
    QTest::newRow("empty pair") << Accounts{} << QString() << QString() << false << true;

    // User names are unique, so near names stand in for the accounts that only look alike.
    QTest::newRow("same password under the name in another case, a Normal User")
        << Accounts{{sam, hashed(pw), administrator}, {QStringLiteral("Sam"), hashed(pw), normal}} << sam << pw << true
        << true;
    // The "sam " row has another password, so only the Administrator row matches. Its Normal User
    // type must not count, and tools stay enabled.
    QTest::newRow("only matching rows decide the type")
        << Accounts{{sam, hashed(pw), administrator}, {sam + u' ', hashed(QStringLiteral("other")), normal}} << sam
        << pw << true << true;
    // A type that differs from "Normal User" only in case is not taken as Normal User, so tools
    // stay enabled.
    QTest::newRow("type in another case")
        << Accounts{{sam, hashed(pw), QStringLiteral("normal user")}} << sam << pw << true << true;
    // The same holds for a type padded with spaces. Only the exact "Normal User" row at the
    // Unicode pair turns tools off.
    QTest::newRow("type with spaces around")
        << Accounts{{sam, hashed(pw), QStringLiteral(" Normal User ")}} << sam << pw << true << true;

    // A password kept in plain text is never matched by its plain text.
    QTest::newRow("password stored unhashed never matches")
        << Accounts{{sam, pw, administrator}} << sam << pw << false << true;
    // A null name stored with the hash of an empty password still does not match an empty typed
    // pair.
    QTest::newRow("null name never matches")
        << Accounts{{QVariant(QMetaType::fromType<QString>()), hashed(QString()), administrator}} << QString()
        << QString() << false << true;
    // A null stored password does not match an empty typed password.
    QTest::newRow("null password never matches")
        << Accounts{{sam, QVariant(QMetaType::fromType<QString>()), administrator}} << sam << QString() << false
        << true;

    // Input with SQL quoting and comment syntax must be compared as plain text. It never matches,
    // and the row count checked afterwards stays the same.
    const QString fragment = QStringLiteral("' OR '1'='1");
    QTest::newRow("SQL fragment") << Accounts{} << fragment << fragment << false << true;
    QTest::newRow("SQL comment after a real name")
        << Accounts{} << QStringLiteral("admin'--") << QString() << false << true;
    QTest::newRow("quotes, percent and hash")
        << Accounts{} << QStringLiteral("a\"b%c#d") << QStringLiteral("%#'\"") << false << true;
    // Two strings of 20000 characters each are rejected without error.
    QTest::newRow("very long pair") << Accounts{} << QString(20000, u'x') << QString(20000, u'y') << false << true;

    const QString zoe = QStringLiteral("Zo\u00EB");
    const QString zoePassword = QStringLiteral("p\u00E4ssw\u00F6rd \u2603");
    // This is the only matched row whose expected toolsEnabled is false, because the account's
    // type is exactly "Normal User".
    QTest::newRow("unicode pair typed exactly")
        << Accounts{{zoe, hashed(zoePassword), normal}} << zoe << zoePassword << true << false;
    // "Zoe" followed by U+0308 looks the same as the stored name but is a different QString. With
    // no Unicode normalisation, the match fails.
    QTest::newRow("unicode name typed in decomposed form")
        << Accounts{{zoe, hashed(zoePassword), normal}} << QStringLiteral("Zoe\u0308") << zoePassword << false << true;
}

void LoginTest::typedPairIsComparedExactly()
{
    QFETCH(Accounts, accounts);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, matched);
    QFETCH(bool, toolsEnabled);

    // Each data row gets its own TestDatabase, so accounts added by one row never reach another.
    TestDatabase db;
    addAccounts(db, accounts);
    // Counting the rows before and after the check shows that checkLogin writes nothing, not even
    // for the SQL-looking rows.
    const qint64 rowsBefore = db.count(QStringLiteral("select count(*) from logindata"));
    const core::LoginResult result = core::checkLogin(user, password);
    QCOMPARE(result.matched, matched);
    QCOMPARE(result.toolsEnabled, toolsEnabled);
    // checkLogin must close whatever connection it opened, whether or not it matched.
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(db.count(QStringLiteral("select count(*) from logindata")), rowsBefore);
}

// A successful Enter shows no message box and sets CurrentUser. It hides the login screen and
// shows a maximised main window whose Tools menu is enabled for the admin account.
void LoginTest::enterLogsInAndOpensTheMainWindow()
{
    TestDatabase db;
    app::frmUser* login = showLoginScreen();
    QVERIFY(login);
    typeAndEnter(login, QStringLiteral("admin"), TestDatabase::adminPassword());

    QVERIFY(ui::MessageBox::shown().isEmpty());
    QCOMPARE(data::CurrentUser().userName, QStringLiteral("admin"));
    QVERIFY(!login->isVisible());
    // Hidden, not closed: the boxes keep what was typed.
    QCOMPARE(login->txtuser()->text(), QStringLiteral("admin"));
    QVERIFY(mainWindow());
    QVERIFY(mainWindow()->isVisible());
    QVERIFY(mainWindow()->windowState() & Qt::WindowMaximized);
    QVERIFY(mainWindow()->mnuTools()->menuAction()->isEnabled());
}

// The prompt starts dark red (0x80, 0, 0). A failed try clears both boxes, replaces the prompt and
// turns it bright red (0xFF, 0, 0), and no main window or user appears.
void LoginTest::failedLoginEmptiesTheBoxesAndSaysSoInRed()
{
    TestDatabase db;
    app::frmUser* login = showLoginScreen();
    QCOMPARE(login->lblusercomment()->text(), QStringLiteral("Enter Username and Password"));
    QCOMPARE(login->lblusercomment()->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));

    typeAndEnter(login, QStringLiteral("admin"), QStringLiteral("wrong"));
    QCOMPARE(login->txtuser()->text(), QString());
    QCOMPARE(login->txtPassword()->text(), QString());
    QCOMPARE(login->lblusercomment()->text(),
             QStringLiteral("Username and Password do not match.Please re-enter Username and Password"));
    QCOMPARE(login->lblusercomment()->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    QVERIFY(login->isVisible());
    QVERIFY(!mainWindow());
    QCOMPARE(data::CurrentUser().userName, QString());

    // An unknown name gets exactly the same answer as a wrong password.
    typeAndEnter(login, QStringLiteral("nobody"), QStringLiteral("wrong"));
    QCOMPARE(login->lblusercomment()->text(),
             QStringLiteral("Username and Password do not match.Please re-enter Username and Password"));
    QVERIFY(ui::MessageBox::shown().isEmpty());

    typeAndEnter(login, QStringLiteral("admin"), TestDatabase::adminPassword());
    QVERIFY(!login->isVisible());
    QVERIFY(mainWindow() && mainWindow()->isVisible());
}

// With createFile false the database cannot be read. The login reports it in exactly one message
// box and closes the connection. It keeps the screen, the typed name, the enabled button and the
// normal prompt, and it sets no user.
void LoginTest::unreadableDatabaseIsReportedAndLoginScreenStaysUsable()
{
    TestDatabase db({.createFile = false});
    app::frmUser* login = showLoginScreen();
    typeAndEnter(login, QStringLiteral("admin"), TestDatabase::adminPassword());

    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QVERIFY(!data::isConnectionOpen());
    QVERIFY(login->isVisible());
    QVERIFY(login->cmdUser()->isEnabled());
    QCOMPARE(login->txtuser()->text(), QStringLiteral("admin"));
    QCOMPARE(login->lblusercomment()->text(), QStringLiteral("Enter Username and Password"));
    QCOMPARE(data::CurrentUser().userName, QString());
    QVERIFY(!mainWindow());
}

// Tools availability is decided again at each login. A Normal User gets a disabled menu, while the
// admin logging in next on a fresh login screen gets it enabled.
void LoginTest::toolsFollowEachLogin()
{
    TestDatabase db;
    addAccounts(db, {{QStringLiteral("nora"), hashed(QStringLiteral("pw")), QStringLiteral("Normal User")}});

    typeAndEnter(showLoginScreen(), QStringLiteral("nora"), QStringLiteral("pw"));
    QVERIFY(!mainWindow()->mnuTools()->menuAction()->isEnabled());
    // Not even a direct trigger of an item opens an administration screen.
    for (QAction* item : mainWindow()->mnuTools()->actions())
        item->trigger();
    // Triggering every Tools item while the menu is disabled must still open neither Options nor
    // UserAccounts.
    QVERIFY(!ui::Screens::isOpen(ui::Screen::Options));
    QVERIFY(!ui::Screens::isOpen(ui::Screen::UserAccounts));
    QCOMPARE(data::CurrentUser().userName, QStringLiteral("nora"));

    // logoutCommand replaces the login screen, so the next showLoginScreen returns a screen with
    // an empty name box.
    mainWindow()->logoutCommand();
    app::frmUser* fresh = showLoginScreen();
    QCOMPARE(fresh->txtuser()->text(), QString());
    typeAndEnter(fresh, QStringLiteral("admin"), TestDatabase::adminPassword());
    QVERIFY(mainWindow()->mnuTools()->menuAction()->isEnabled());
    QCOMPARE(data::CurrentUser().userName, QStringLiteral("admin"));
}

// Upgrade notes are stored through a separate named connection, as an upgrade step would store
// them. The following logins must show them to the first Administrator, once.
void LoginTest::upgradeNotesAreToldToTheNextAdministratorOnce()
{
    TestDatabase db;
    addAccounts(db, {{QStringLiteral("nora"), hashed(QStringLiteral("pw")), QStringLiteral("Normal User")}});
    const QString note = QStringLiteral("The city name \"Pune\" was stored more than once; the later one is now "
                                        "\"Pune (2)\".");
    {
        // The QSqlDatabase copy lives inside this block, so it is gone before removeDatabase. Qt
        // warns about removing a connection that is still in use.
        QSqlDatabase direct = db.separateConnection(QStringLiteral("upgrade"));
        // The dialect follows the engine the TestDatabase runs on, so the notes are written with
        // SQL that engine accepts.
        const data::Dialect dialect(TestDatabase::onPostgreSql() ? data::Engine::PostgreSQL : data::Engine::SQLite);
        data::keepUpgradeNotes(direct, dialect, {note});
        direct.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("upgrade"));

    // A user without the Tools menu is not the one to tell.
    typeAndEnter(showLoginScreen(), QStringLiteral("nora"), QStringLiteral("pw"));
    QVERIFY(ui::MessageBox::shown().isEmpty());
    mainWindow()->logoutCommand();

    // The admin's login shows exactly one message, which contains the note, and leaves no
    // connection open.
    typeAndEnter(showLoginScreen(), QStringLiteral("admin"), TestDatabase::adminPassword());
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QVERIFY2(ui::MessageBox::lastText().contains(note), qPrintable(ui::MessageBox::lastText()));
    QVERIFY(!data::isConnectionOpen());
    mainWindow()->logoutCommand();

    // After the recorded messages are cleared, a second admin login shows nothing, so the note was
    // removed once it had been told.
    ui::MessageBox::clearShown();
    typeAndEnter(showLoginScreen(), QStringLiteral("admin"), TestDatabase::adminPassword());
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(LoginTest)
#include "test_login.moc"
