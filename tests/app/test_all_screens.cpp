/*
 * Applies rules that every screen must keep, one data row per screen. No editable text box may
 * keep a NUL character pasted from the clipboard. A fixed-size workspace window opened over a
 * maximised results window must keep its own title bar and frame rather than be maximised too.
 * Screens come from the catalogue set up in initTestCase, and cleanup closes them, detaches the
 * workspace and flushes deferred deletions before dropping the test database.
 */
#include "app/ScreenCatalog.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/SearchFilter.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using ui::Screens;

// Rules that hold for every screen of the program, checked on each of them.
class AllScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void textBoxesTakeNoNulCharacter_data();
    void textBoxesTakeNoNulCharacter();
    void workspaceWindowKeepsItsTitleBarOverMaximisedResults_data();
    void workspaceWindowKeepsItsTitleBarOverMaximisedResults();

private:
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

// Five letters with a NUL after the second; a box that drops the NUL reads "paste".
const QString kPastedWithNul = QStringLiteral("pa") + QChar(QChar::Null) + QStringLiteral("ste");

QMdiSubWindow* frameOf(const QWidget* screen)
{
    // A screen inside the workspace sits in a QMdiSubWindow; any other parent gives null.
    return qobject_cast<QMdiSubWindow*>(screen->parentWidget());
}

// A dialog that a handler builds itself and runs modally, like the status editor.
QWidget* showHandlerDialog()
{
    auto* dialog = new QDialog;
    // The dialog deletes itself when the test closes it at the end of its row.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLineEdit(dialog));
    layout->addWidget(new QPlainTextEdit(dialog));
    Screens::runModal(dialog);
    return dialog;
}

} // namespace

void AllScreensTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
}

void AllScreensTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    data::CurrentUser().userName = QStringLiteral("admin");
    ui::MessageBox::clearShown();
}

void AllScreensTest::cleanup()
{
    Screens::closeAll();
    Screens::setWorkspace(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
}

void AllScreensTest::textBoxesTakeNoNulCharacter_data()
{
    QTest::addColumn<QString>("screen");
    for (const char* screen : {"frmUser", "frmSearch", "frmResults", "frmAdd", "frmOptions", "frmUserAccounts"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
    // An empty screen name selects the handler's dialog instead of a catalogue screen.
    QTest::newRow("a handler's modal dialog") << QString();
}

void AllScreensTest::textBoxesTakeNoNulCharacter()
{
    QFETCH(QString, screen);
    QWidget* shown = screen.isEmpty() ? showHandlerDialog() : Screens::show(*ui::screenNamed(screen));
    QVERIFY(shown);
    QApplication::clipboard()->setText(kPastedWithNul);

    int boxes = 0;
    for (QLineEdit* box : shown->findChildren<QLineEdit*>()) {
        // Pickers' own fields take only what their format allows.
        if (box->isReadOnly() || qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
            continue;
        // Cleared first so the check sees only the pasted text.
        box->clear();
        box->paste();
        QVERIFY2(box->text() == QLatin1String("paste"), qPrintable(box->objectName()));
        ++boxes;
    }
    for (QPlainTextEdit* box : shown->findChildren<QPlainTextEdit*>()) {
        if (box->isReadOnly())
            continue;
        box->clear();
        box->paste();
        QVERIFY2(box->toPlainText() == QLatin1String("paste"), qPrintable(box->objectName()));
        // Undo takes back the whole paste, never bringing the NUL back.
        box->undo();
        QVERIFY2(box->toPlainText().isEmpty(), qPrintable(box->objectName()));
        ++boxes;
    }
    // A row whose screen has no editable box would otherwise pass without checking anything.
    QVERIFY(boxes > 0);
    // Only the handler's dialog is closed here; catalogue screens are closed by cleanup.
    if (screen.isEmpty())
        shown->close();
}

void AllScreensTest::workspaceWindowKeepsItsTitleBarOverMaximisedResults_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("caption");
    QTest::newRow("search") << QStringLiteral("frmSearch") << QStringLiteral("Search");
    QTest::newRow("add client") << QStringLiteral("frmAdd") << QStringLiteral("ADD CLIENT");
    QTest::newRow("options") << QStringLiteral("frmOptions") << QStringLiteral("Options");
    QTest::newRow("user accounts") << QStringLiteral("frmUserAccounts") << QStringLiteral("User Accounts");
}

void AllScreensTest::workspaceWindowKeepsItsTitleBarOverMaximisedResults()
{
    QFETCH(QString, screen);
    QFETCH(QString, caption);
    // A local workspace large enough for a maximised results window beside a fixed-size screen;
    // cleanup clears the pointer Screens keeps to it.
    QMdiArea workspace;
    workspace.resize(1400, 1000);
    workspace.show();
    Screens::setWorkspace(&workspace);
    QVERIFY(QTest::qWaitForWindowExposed(&workspace));
    QMdiSubWindow* results = frameOf(Screens::show(ui::Screen::Results));
    // QTRY_VERIFY waits until the results window is maximised, which may take more than one pass
    // of the event loop.
    QTRY_VERIFY(results->isMaximized());

    QMdiSubWindow* frame = frameOf(Screens::show(*ui::screenNamed(screen)));
    QVERIFY(frame);
    QCOMPARE(workspace.activeSubWindow(), frame);
    // Give the workspace its chance to pass the maximised state on.
    QTest::qWait(50);
    // Two rounds: the state right after opening, then again after switching to the results and
    // back.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(!frame->isMaximized());
        QCOMPARE(frame->windowTitle(), caption);
        for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint})
            QVERIFY(frame->windowFlags().testFlag(hint));
        QVERIFY(!frame->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // A size equal to maximumSize means the frame keeps its fixed size rather than being
        // stretched.
        QCOMPARE(frame->size(), frame->maximumSize());
        QVERIFY(results->isMaximized());
        // Switching to the results and back changes nothing either.
        workspace.setActiveSubWindow(results);
        workspace.setActiveSubWindow(frame);
        QTest::qWait(50);
    }
}

QTEST_MAIN(AllScreensTest)
#include "test_all_screens.moc"
