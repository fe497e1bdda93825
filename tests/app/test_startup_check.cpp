/*
 * Exercises app::CreateDataSource, the startup check that a data source for the database file
 * exists or can be added. In the failure rows the source is not registered and both the system and
 * the user INI lists are blocked, so adding cannot succeed. The expected outcome is
 * DatabaseMissing when the file is absent and AddFailed when it exists, reported in a single plain
 * OK box titled Quorvendale while no top-level window is visible. The success rows cover a source
 * that is already registered and one that has to be added; both go on with no message. PostgreSQL
 * runs skip the whole class.
 */
#include "app/StartupCheck.h"
#include "data/engine/DataSource.h"
#include "support/BlockedFile.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

class StartupCheckTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (TestDatabase::onPostgreSql())
            QSKIP("data sources for the database file beside the program: SQLite only");
    }
    void init();
    void failureTellsTheUserAndEndsBeforeAnyWindow_data();
    void failureTellsTheUserAndEndsBeforeAnyWindow();
    void presentOrAddedDataSourceGoesOnSilently_data();
    void presentOrAddedDataSourceGoesOnSilently();
};

void StartupCheckTest::init()
{
    prepareWidgetTests();
}

void StartupCheckTest::failureTellsTheUserAndEndsBeforeAnyWindow_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("database missing") << false;
    QTest::newRow("adding refused") << true;
}

void StartupCheckTest::failureTellsTheUserAndEndsBeforeAnyWindow()
{
    QFETCH(bool, fileExists);
    TestDatabase db({.createFile = fileExists, .registerDataSource = false});
    bool goesOn = true;
    {
        BlockedFile systemList(db.systemIniFile());
        BlockedFile userList(db.userIniFile());
        // The inner scope ends the life of both BlockedFile objects before any check below runs.
        goesOn = app::CreateDataSource("Quorvendale", "SQLite3", db.databaseFile());
    }

    QVERIFY(!goesOn);
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    const ui::MessageBox::Shown& box = ui::MessageBox::shown().first();
    const auto outcome = fileExists ? data::DataSourceOutcome::AddFailed : data::DataSourceOutcome::DatabaseMissing;
    QCOMPARE(box.text, data::dataSourceFailureMessage(outcome, db.databaseFile()));
    QCOMPARE(box.title, QStringLiteral("Quorvendale"));
    QCOMPARE(box.buttons, ui::MessageBox::Buttons::Ok);
    QCOMPARE(box.icon, ui::MessageBox::Icon::None);
    // No window may have been shown before the check failed; the object name of any window that is
    // visible is printed.
    for (const QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}

void StartupCheckTest::presentOrAddedDataSourceGoesOnSilently_data()
{
    QTest::addColumn<bool>("registered");
    QTest::newRow("present") << true;
    QTest::newRow("added") << false;
}

void StartupCheckTest::presentOrAddedDataSourceGoesOnSilently()
{
    QFETCH(bool, registered);
    TestDatabase db({.registerDataSource = registered});
    QVERIFY(app::CreateDataSource("Quorvendale", "SQLite3", db.databaseFile()));
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

QTEST_MAIN(StartupCheckTest)
#include "test_startup_check.moc"
