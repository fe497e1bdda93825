/*
 * Checks, for each window or menu in the data table, that every keyed entry has an access key that
 * no other entry of the same window uses. It also checks that Escape closes the modal dialogs and
 * the import and pipeline windows. scopeOf builds a Scope for a row name by showing the screen,
 * menu or dialog, and controlsOf and actionsOf turn its buttons, buddy labels and actions into
 * Entry pairs of name and caption. Modal dialogs are read through whileModal, whose timer fires
 * inside the dialog's own event loop, collects the entries and presses Escape. The test compares
 * the entry count first, then registers the neighbours' keys before checking the keyed ones
 * against them and against each other.
 */
#include "admin/frmOptions.h"
#include "app/MDIForm1.h"
#include "app/ScreenCatalog.h"
#include "app/frmDeletedWhileEdited.h"
#include "app/frmSyncConflicts.h"
#include "clients/frmImport.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/SearchFilter.h"
#include "support/StrictAnswers.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"
#include "ui/ServerPassword.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using ui::Screens;

// Alt and a letter reaches each command of a menu, each button and labelled field of
// the newer dialogs and each button of the other screens; no two of them answer the
// same key in one window, and Escape closes the newer dialogs.
class AccessKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyEntryHasAKeyOfItsOwn_data();
    void everyEntryHasAKeyOfItsOwn();

private:
    // Recreated in init and dropped in cleanup, so each data row starts from a fresh test
    // database.
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

struct Entry {
    // The object name, or the caption when unnamed; it labels failure messages and tells keyed
    // entries from neighbours.
    QString name;
    // The caption with its "&" marker, from which QKeySequence::mnemonic reads the key.
    QString text;
};

// What one window or menu offers: entries that need a key of their own, and others of
// the same window whose keys they must not repeat (the main window's menu bar stays
// active over the screens inside it).
struct Scope {
    // Each must have a mnemonic, and their number must equal the row's expected count.
    QList<Entry> keyed;
    // Their keys are registered before the keyed ones, except those whose name is also among
    // keyed, so a keyed entry repeating one of them fails.
    QList<Entry> neighbours;
    // A QPointer, so it reads null once a window with WA_DeleteOnClose is deleted, which the final
    // Escape check accepts.
    QPointer<QWidget> window; // closed by Escape when set
    // Set by whileModal when its Escape press left the dialog visible; the test then fails on it.
    bool leftOpenByEscape = false;
};

// Prefers the object name so a report points at the widget; two unnamed entries with the same
// caption end up sharing a name.
QString entryName(const QObject* object, const QString& text)
{
    return object->objectName().isEmpty() ? text : object->objectName();
}

QList<Entry> actionsOf(const QWidget* holder)
{
    QList<Entry> entries;
    // Separators have no caption and so could never carry a key.
    for (const QAction* action : holder->actions())
        if (!action->isSeparator())
            entries.append({entryName(action, action->text()), action->text()});
    return entries;
}

// Left drops buddy labels for screens whose own labels have no key; a second call with Included
// still gathers them as neighbours.
enum class Labels { Included, Left };

// Buttons with a caption, shown or not, and labels that lead to a field; `except` are
// the buttons Enter or Escape press.
QList<Entry> controlsOf(const QWidget* root, const QStringList& except = {}, Labels labels = Labels::Included)
{
    QList<Entry> entries;
    // findChildren is recursive, so buttons inside nested widgets count as well.
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        // A button is skipped by caption or by object name, so callers may pass either; a
        // captionless button has nothing to carry a key.
        if (button->text().isEmpty() || except.contains(button->text()) || except.contains(button->objectName()))
            continue;
        entries.append({entryName(button, button->text()), button->text()});
    }
    // Only labels with a buddy that are visible within root count, since their mnemonic moves
    // focus to the field; the entry takes the field's name.
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (labels == Labels::Included && label->buddy() && label->isVisibleTo(root))
            entries.append({entryName(label->buddy(), label->text()), label->text()});
    return entries;
}

// Asks Screens for the main window on every call and shows it; scopeOf uses it for the menu bar
// and as the parent of the dialogs it builds.
app::MDIForm1* mainWindow()
{
    auto* window = qobject_cast<app::MDIForm1*>(Screens::show(ui::Screen::MainWindow));
    window->show();
    return window;
}

QMenu* topMenu(const QString& name)
{
    // Looks the menu up by object name, so a row name starting with "mnu" must match the QMenu's
    // objectName.
    return mainWindow()->menuBar()->findChild<QMenu*>(name);
}

// Runs `open`, which shows a modal dialog, and takes the dialog's entries while it is up.
Scope whileModal(const std::function<void()>& open, const QStringList& except)
{
    Scope scope;
    // open() blocks in the dialog's event loop, so the timer's ticks are what let the test see the
    // dialog while it is up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Once a dialog has been taken, scope.window stops later ticks from reading it again, also
        // while it is closing.
        if (!dialog || !dialog->isVisible() || scope.window)
            return;
        scope.keyed = controlsOf(dialog, except);
        scope.window = dialog;
        // Escape goes to the focused widget, as a real key press would, falling back to the dialog
        // itself.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        // Never left hanging: the test reports the Escape that did nothing.
        if (dialog->isVisible()) {
            scope.leftOpenByEscape = true;
            dialog->close();
        }
    });
    poll.start(20);
    ui::MessageBox::setRecording(false);
    open();
    ui::MessageBox::setRecording(true);
    failOnUnansweredQuestions();
    // scope.window may already be null here if the dialog deleted itself when it closed.
    return scope;
}

Scope scopeOf(const QString& which)
{
    // Read first on every row, which also shows the main window before any other screen opens.
    const QList<Entry> menuBar = actionsOf(mainWindow()->menuBar());
    if (which == QLatin1String("menu bar"))
        return {menuBar, {}, nullptr};
    if (which.startsWith(QLatin1String("mnu")))
        return {actionsOf(topMenu(which)), {}, nullptr};
    if (which == QLatin1String("import")) {
        // WA_DeleteOnClose lets the Escape at the end of the test delete the window, which the
        // QPointer then reports as null.
        auto* import = new clients::frmImport(true, mainWindow());
        import->setAttribute(Qt::WA_DeleteOnClose);
        import->show();
        // The Close button is left out because Escape presses it, and the test checks separately
        // that Escape closes the window.
        return {controlsOf(import, {QStringLiteral("cmdClose")}), {}, import};
    }
    if (which == QLatin1String("pipeline")) {
        QWidget* pipeline = Screens::show(ui::Screen::Pipeline);
        // The menu bar's entries are neighbours, so a pipeline key that repeats a menu bar key
        // fails.
        return {controlsOf(pipeline), menuBar, pipeline};
    }
    // The screens' own labels keep their captions without a key.
    const QStringList screensInside{QStringLiteral("frmAdd"),          QStringLiteral("frmSearch"),
                                    QStringLiteral("frmResults"),      QStringLiteral("frmOptions"),
                                    QStringLiteral("frmUserAccounts"), QStringLiteral("frmDeletedClients")};
    if (screensInside.contains(which)) {
        QWidget* screen = Screens::show(*ui::screenNamed(which));
        // Keyed holds buttons only; neighbours add the screen's labels, while its buttons are
        // skipped among neighbours by name because they are keyed.
        return {controlsOf(screen, {}, Labels::Left), menuBar + controlsOf(screen), nullptr};
    }
    if (which == QLatin1String("frmUser") || which == QLatin1String("frmTodaysevents")) {
        QWidget* screen = Screens::show(*ui::screenNamed(which));
        // The same split as above, but without the menu bar's keys.
        return {controlsOf(screen, {}, Labels::Left), controlsOf(screen), nullptr};
    }
    if (which == QLatin1String("frmSyncConflicts") || which == QLatin1String("frmDeletedWhileEdited")) {
        // Both dialogs are built directly with one record for client 17, parented to the main
        // window and deleted when closed.
        QWidget* settling = nullptr;
        if (which == QLatin1String("frmSyncConflicts"))
            settling = new app::frmSyncConflicts({{17,
                                                   QStringLiteral("Asha Rao"),
                                                   QStringLiteral("Phone"),
                                                   QStringLiteral("Phone"),
                                                   QStringLiteral("1"),
                                                   QStringLiteral("2"),
                                                   {},
                                                   {},
                                                   {},
                                                   {}}},
                                                 mainWindow());
        else
            settling = new app::frmDeletedWhileEdited({{17, QStringLiteral("Asha Rao"), {}, {}}}, mainWindow());
        settling->setAttribute(Qt::WA_DeleteOnClose);
        settling->show();
        return {controlsOf(settling, {}, Labels::Left), controlsOf(settling), settling};
    }
    if (which == QLatin1String("status editor")) {
        auto* options = qobject_cast<admin::frmOptions*>(Screens::show(ui::Screen::Options));
        options->cmdAddNew()->click();
        auto* editor =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : options->findChild<QDialog*>();
        // The editor is the active modal widget when one is up after the click, otherwise the
        // options screen's QDialog child.
        return {controlsOf(editor, {}, Labels::Left), controlsOf(editor), nullptr};
    }
    // Every remaining row opens the results screen first, even the message-box rows that do not
    // use it.
    QWidget* results = Screens::show(ui::Screen::Results);
    if (which == QLatin1String("export menu") || which == QLatin1String("print menu")) {
        const QString button = which.startsWith(u'e') ? QStringLiteral("cmdExport") : QStringLiteral("cmdPrint");
        // The export and print buttons carry drop-down menus, and the menus' actions are the
        // entries.
        return {actionsOf(results->findChild<QPushButton*>(button)->menu()), {}, nullptr};
    }
    // Cancel is left out as the button Escape presses.
    if (which == QLatin1String("reload or overwrite"))
        return whileModal(
            [] {
                ui::MessageBox::show(nullptr, QStringLiteral("Changed meanwhile."),
                                     ui::MessageBox::Buttons::ReloadOverwriteCancel);
            },
            {QStringLiteral("Cancel")});
    // Any row name not matched by now, in the data table only "server password", falls through to
    // the password prompt, whose OK and Cancel are both left out.
    if (which == QLatin1String("save anyway"))
        return whileModal(
            [] {
                ui::MessageBox::show(nullptr, QStringLiteral("Maybe stored already."),
                                     ui::MessageBox::Buttons::SaveAnywayCancel);
            },
            {QStringLiteral("Cancel")});
    // A "&" in a name is shown as it is, not taken for a key.
    return whileModal([] { ui::askServerPassword(nullptr, QStringLiteral("R&D"), QStringLiteral("db")); },
                      {QStringLiteral("OK"), QStringLiteral("Cancel")});
}

} // namespace

void AccessKeysTest::initTestCase()
{
    prepareWidgetTests();
    // Fills the screen catalogue once for all rows, before any Screens::show.
    app::defineScreens();
}

void AccessKeysTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    data::CurrentUser().userName = QStringLiteral("admin");
}

void AccessKeysTest::cleanup()
{
    Screens::closeAll();
    Screens::setWorkspace(nullptr);
    // Flushing deferred deletions here deletes windows closed with WA_DeleteOnClose before the
    // next row and before the database is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
}

void AccessKeysTest::everyEntryHasAKeyOfItsOwn_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("entries");
    QTest::newRow("menu bar") << QStringLiteral("menu bar") << 6;
    QTest::newRow("Client menu") << QStringLiteral("mnuclient") << 8;
    QTest::newRow("Tools menu") << QStringLiteral("mnuTools") << 5;
    // The count is exact: for example, the Help menu must offer one action that is not a
    // separator.
    QTest::newRow("Help menu") << QStringLiteral("mnuHelp") << 1;
    QTest::newRow("Exit menu") << QStringLiteral("mnuExit") << 2;
    QTest::newRow("import") << QStringLiteral("import") << 23;
    QTest::newRow("pipeline") << QStringLiteral("pipeline") << 7;
    QTest::newRow("login") << QStringLiteral("frmUser") << 2;
    QTest::newRow("today's follow-ups") << QStringLiteral("frmTodaysevents") << 2;
    QTest::newRow("add client") << QStringLiteral("frmAdd") << 3;
    QTest::newRow("search") << QStringLiteral("frmSearch") << 5;
    QTest::newRow("results") << QStringLiteral("frmResults") << 14;
    QTest::newRow("options") << QStringLiteral("frmOptions") << 6;
    QTest::newRow("deleted clients") << QStringLiteral("frmDeletedClients") << 2;
    QTest::newRow("status editor") << QStringLiteral("status editor") << 2;
    QTest::newRow("user accounts") << QStringLiteral("frmUserAccounts") << 5;
    QTest::newRow("export menu") << QStringLiteral("export menu") << 4;
    QTest::newRow("print menu") << QStringLiteral("print menu") << 6;
    QTest::newRow("reload or overwrite question") << QStringLiteral("reload or overwrite") << 2;
    QTest::newRow("save anyway question") << QStringLiteral("save anyway") << 1;
    QTest::newRow("server password") << QStringLiteral("server password") << 1;
    QTest::newRow("changed on both sides") << QStringLiteral("frmSyncConflicts") << 6;
    QTest::newRow("deleted on the server") << QStringLiteral("frmDeletedWhileEdited") << 6;
}

void AccessKeysTest::everyEntryHasAKeyOfItsOwn()
{
    QFETCH(QString, which);
    QFETCH(int, entries);
    const Scope scope = scopeOf(which);

    QStringList names;
    for (const Entry& entry : scope.keyed)
        names << entry.name;
    // So that an entry left out of the walk cannot pass unnoticed.
    QVERIFY2(scope.keyed.size() == entries, qPrintable(names.join(u' ')));

    // Maps each key taken so far to its owner; QKeySequence::mnemonic gives Alt and the letter
    // after a single "&", or an empty sequence when there is none.
    QHash<QKeySequence, QString> owners;
    for (const Entry& entry : scope.neighbours) {
        const QKeySequence key = QKeySequence::mnemonic(entry.text);
        // A neighbour that is also keyed is skipped, otherwise a button listed in both would clash
        // with itself.
        if (!key.isEmpty() && !names.contains(entry.name))
            owners.insert(key, entry.name);
    }
    for (const Entry& entry : scope.keyed) {
        const QKeySequence key = QKeySequence::mnemonic(entry.text);
        QVERIFY2(!key.isEmpty(), qPrintable(entry.name + QStringLiteral(" has no access key")));
        // Captions "&Save" and "&Search" would both give Alt+S and fail here, naming both entries.
        QVERIFY2(!owners.contains(key),
                 qPrintable(QStringLiteral("%1 and %2 share %3").arg(owners.value(key), entry.name, key.toString())));
        // Inserting after the check makes keyed entries clash with each other as well, not only
        // with neighbours.
        owners.insert(key, entry.name);
    }

    QVERIFY(!scope.leftOpenByEscape);
    if (which == QLatin1String("server password"))
        QCOMPARE(scope.keyed.first().text, QStringLiteral("&Password of the database user R&&D on the server db:"));
    if (which == QLatin1String("import") || which == QLatin1String("pipeline")) {
        // Import and pipeline are not modal, so Escape is pressed here and deferred deletion is
        // flushed; the window must then be gone or hidden.
        QTest::keyClick(scope.window->focusWidget() ? scope.window->focusWidget() : scope.window.data(),
                        Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!scope.window || !scope.window->isVisible());
    }
}

QTEST_MAIN(AccessKeysTest)
#include "test_access_keys.moc"
