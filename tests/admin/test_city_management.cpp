/*
 * Drives the City Management page of the options screen against a throw-away database. Each test
 * builds a TestDatabase and a fresh frmOptions. Most tests then pick a country, type into the
 * city-name box and click the add button. They check the City rows stored, the cities listed for
 * the country, the notice label and the message boxes recorded by ui::MessageBox. That record is
 * shared between tests, so init clears it before every test and data row.
 */
#include "admin/frmOptions.h"
#include "data/engine/Connection.h"
#include "data/lists/Lookups.h"
#include "support/HeldWriteLock.h"
#include "support/TestDatabase.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Compared character for character against what the screen shows, including kDuplicate's leading
// blank.
const QString kPickCountry = QStringLiteral("Please select a country");
const QString kEnterName = QStringLiteral("Please Enter a valid City name");
const QString kDuplicate = QStringLiteral(" City name already exists.Please enter a new city");

// Matches the whole text exactly and case-sensitively, and selects the first hit. It returns false
// when no entry matches, so callers can QVERIFY it instead of touching an empty list. The tests
// rely on the screen reacting to this selection by listing that country's cities.
bool selectCountry(admin::frmOptions& screen, const QString& name)
{
    const QList<QListWidgetItem*> found = screen.lstCountry()->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    found.first()->setSelected(true);
    return true;
}

// Copies each row's text in display order, so contains() and size() checks can run on plain
// strings.
QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Replaces whatever the box held (an empty string clears it) and then clicks add the way a user
// would. Every caller reads the database and labels straight afterwards, so the screen's handling
// is complete by the time this returns.
void addCity(admin::frmOptions& screen, const QString& typed)
{
    screen.txtCityName()->setText(typed);
    QTest::mouseClick(screen.cmdAddcity(), Qt::LeftButton);
}

} // namespace

// Qt Test runs these private slots in declaration order. Each slot ending in _data supplies rows
// for the slot of the same name, which then runs once per row, with init called before each run.
class CityManagementTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prepareWidgetTests(); }
    void init() { ui::MessageBox::clearShown(); }

    void opensOnCityPageWithNothingSelected();
    void choosingCountryListsItsCities();
    void refusalsStoreNothing_data();
    void refusalsStoreNothing();
    void addStoresTrimmedNameAndRefusesItsTwin();
    void duplicateRule_data();
    void duplicateRule();
    void quotedNameIsStoredVerbatimAndFoundAgain();
    void noticeLastsUntilFocusLeavesAddCity();
    void addWaitsForAnotherWriterAndExplainsALockThatOutlastsTheWait_data();
    void addWaitsForAnotherWriterAndExplainsALockThatOutlastsTheWait();
};

// The window opens on the City tab with both tabs titled, every Country row listed, nothing
// selected, no cities shown and no message box raised.
void CityManagementTest::opensOnCityPageWithNothingSelected()
{
    TestDatabase db;
    admin::frmOptions screen;
    QCOMPARE(screen.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(screen.SSTab1()->currentIndex(), int(admin::frmOptions::CityTab));
    QCOMPARE(screen.SSTab1()->tabText(0), QStringLiteral("Status Management"));
    QCOMPARE(screen.SSTab1()->tabText(1), QStringLiteral("City Management"));
    // The count comes from the database, so the check holds whatever countries the fixture seeds.
    QCOMPARE(screen.lstCountry()->count(), db.count(QStringLiteral("select count(*) from Country")));
    QVERIFY(screen.lstCountry()->selectedItems().isEmpty());
    QCOMPARE(screen.lstExcity()->count(), 0);
    QCOMPARE(screen.lbladdcity()->text(), QStringLiteral("Add new City"));
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

void CityManagementTest::choosingCountryListsItsCities()
{
    TestDatabase db;
    admin::frmOptions screen;
    QVERIFY(selectCountry(screen, QStringLiteral("India")));
    const QStringList india = listTexts(screen.lstExcity());
    QVERIFY(india.contains(QStringLiteral("Bangalore")));
    // Comparing with India's row count proves the list holds only India's cities, not just that it
    // includes Bangalore.
    QCOMPARE(india.size(), db.count(QStringLiteral("select count(*) from City c join Country n on "
                                                   "c.CountryID = n.CountryID where n.CountryName = 'India'")));

    // Another country replaces the list rather than adding to it; one without cities empties it.
    db.execute(QStringLiteral("insert into Country (CountryName) values ('Atlantis')"));
    // A second screen is built after the insert, so the new country is among those it lists; the
    // first screen was built before that row existed.
    admin::frmOptions reopened;
    QVERIFY(selectCountry(reopened, QStringLiteral("India")));
    QVERIFY(selectCountry(reopened, QStringLiteral("Atlantis")));
    QCOMPARE(reopened.lstExcity()->count(), 0);
}

// Row order encodes precedence. A missing country is reported before an empty name, so with
// neither given the expected text is kPickCountry, not kEnterName.
void CityManagementTest::refusalsStoreNothing_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("no country, a name") << QString() << QStringLiteral("Udupi") << kPickCountry;
    QTest::newRow("no country, empty name") << QString() << QString() << kPickCountry;
    QTest::newRow("country, empty name") << QStringLiteral("India") << QString() << kEnterName;
}

// Each refusal raises exactly one box, stores no City row, keeps the typed text for correction and
// leaves the notice at its default.
void CityManagementTest::refusalsStoreNothing()
{
    QFETCH(QString, country);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TestDatabase db;
    const qint64 before = db.count(QStringLiteral("select count(*) from City"));
    admin::frmOptions screen;
    if (!country.isEmpty())
        QVERIFY(selectCountry(screen, country));
    addCity(screen, typed);
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QCOMPARE(ui::MessageBox::lastText(), message);
    QCOMPARE(ui::MessageBox::shown().first().title, QStringLiteral("Quorvendale"));
    QCOMPARE(db.count(QStringLiteral("select count(*) from City")), before);
    QCOMPARE(screen.txtCityName()->text(), typed);
    QCOMPARE(screen.lbladdcity()->text(), QStringLiteral("Add new City"));
}

// The name goes in with blanks on both sides, and the count below finds it as plain "Udupi", which
// shows it is trimmed before storing.
void CityManagementTest::addStoresTrimmedNameAndRefusesItsTwin()
{
    TestDatabase db;
    admin::frmOptions screen;
    QVERIFY(selectCountry(screen, QStringLiteral("India")));
    addCity(screen, QStringLiteral("  Udupi  "));

    QVERIFY(ui::MessageBox::shown().isEmpty());
    // The name is bound through ? rather than pasted into the SQL.
    QCOMPARE(db.count(QStringLiteral("select count(*) from City c join Country n on c.CountryID = n.CountryID "
                                     "where n.CountryName = 'India' and c.CityName = ?"),
                      {QStringLiteral("Udupi")}),
             1);
    QVERIFY(listTexts(screen.lstExcity()).contains(QStringLiteral("Udupi")));
    QCOMPARE(screen.lbladdcity()->text(), QStringLiteral("City added successfully"));
    // On success the notice text changes and so does its colour.
    QCOMPARE(screen.lbladdcity()->palette().color(QPalette::WindowText), ui::colorFromBgr(0x000000));
    // The name and the country stay, so pressing again at once meets the duplicate.
    QCOMPARE(screen.txtCityName()->text(), QStringLiteral("  Udupi  "));
    QCOMPARE(screen.lstCountry()->selectedItems().first()->text(), QStringLiteral("India"));

    // Three spellings that differ only in outer blanks are all refused, so the duplicate check
    // compares trimmed names. Clearing before each press makes lastText belong to that press.
    for (const QString& again : {QStringLiteral("  Udupi  "), QStringLiteral("Udupi"), QStringLiteral("Udupi ")}) {
        ui::MessageBox::clearShown();
        addCity(screen, again);
        QCOMPARE(ui::MessageBox::lastText(), kDuplicate);
    }
    // Still exactly one row after the three refused presses.
    QCOMPARE(db.count(QStringLiteral("select count(*) from City where CityName = 'Udupi'")), 1);
}

// Duplicates are judged per country and ignore letter case. A spaces-only name trims to "" and is
// stored as an empty string. A null name already in a country does not count as an existing empty
// one, so " " is still added to Nepal.
void CityManagementTest::duplicateRule_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("stored");
    // India already has Mumbai; Nepal has the odd city without a name (null).
    QTest::newRow("same name, same country") << "India"
                                             << "Mumbai" << false << QString();
    QTest::newRow("other letter case") << "India"
                                       << "MUMBAI" << false << QString();
    QTest::newRow("same name, other country") << "Nepal"
                                              << "Mumbai" << true << "Mumbai";
    QTest::newRow("spaces only become the empty name") << "India"
                                                       << "   " << true << "";
    QTest::newRow("a null name is no empty name") << "Nepal"
                                                  << " " << true << "";
}

void CityManagementTest::duplicateRule()
{
    QFETCH(QString, country);
    QFETCH(QString, typed);
    QFETCH(bool, added);
    QFETCH(QString, stored);
    TestDatabase db;
    // Runs for every row, though only the Nepal rows meet this null-named city. It is inserted
    // before the count below, so before already includes it.
    db.execute(QStringLiteral("insert into City (CityName, CountryID) select null, CountryID from Country where "
                              "CountryName = 'Nepal'"));
    const qint64 before = db.count(QStringLiteral("select count(*) from City"));
    admin::frmOptions screen;
    // The box caps input at 255 characters.
    QCOMPARE(screen.txtCityName()->maxLength(), 255);
    QVERIFY(selectCountry(screen, country));
    addCity(screen, typed);

    // Exactly one more row when added, unchanged when refused; for example "MUMBAI" in India
    // leaves the count at before.
    QCOMPARE(db.count(QStringLiteral("select count(*) from City")), before + (added ? 1 : 0));
    if (!added) {
        QCOMPARE(ui::MessageBox::lastText(), kDuplicate);
        return;
    }
    QVERIFY(ui::MessageBox::shown().isEmpty());
    // The row with the highest CityID is taken as the one just added, relying on IDs increasing
    // with each insert.
    const auto newest = db.query(QStringLiteral("select c.CityName, n.CountryName from City c join Country n on "
                                                "c.CountryID = n.CountryID order by c.CityID desc"));
    // Checked first, so an expected "" cannot be satisfied by a null that text() would also show
    // as empty.
    QVERIFY(!newest.isNull(QStringLiteral("CityName")));
    QCOMPARE(newest.text(QStringLiteral("CityName")), stored);
    QCOMPARE(newest.text(QStringLiteral("CountryName")), country);

    // The stored empty name now clashes with a second all-spaces name.
    if (stored.isEmpty()) {
        // Two blanks trim to the same empty name now stored in that country.
        addCity(screen, QStringLiteral("  "));
        QCOMPARE(ui::MessageBox::lastText(), kDuplicate);
    }
}

// An apostrophe and double quotes go through the add path unchanged and are found again by an
// exact, bound comparison.
void CityManagementTest::quotedNameIsStoredVerbatimAndFoundAgain()
{
    TestDatabase db;
    admin::frmOptions screen;
    QVERIFY(selectCountry(screen, QStringLiteral("India")));
    const QString name = QStringLiteral("Coxs' Bazar \"Old\" Town");
    addCity(screen, name);
    QVERIFY(ui::MessageBox::shown().isEmpty());
    QCOMPARE(db.count(QStringLiteral("select count(*) from City where CityName = ?"), {name}), 1);
}

// The window is shown and made active because the notice reset under test depends on real focus
// changes. qWaitForWindowActive blocks until activation has happened.
void CityManagementTest::noticeLastsUntilFocusLeavesAddCity()
{
    TestDatabase db;
    admin::frmOptions screen;
    screen.show();
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QVERIFY(selectCountry(screen, QStringLiteral("India")));
    // Starting with focus on the add button means the later click in the text box moves focus away
    // from it.
    screen.cmdAddcity()->setFocus(Qt::MouseFocusReason);
    addCity(screen, QStringLiteral("Hampi"));
    QCOMPARE(screen.lbladdcity()->text(), QStringLiteral("City added successfully"));

    // A refusal leaves the notice as it was.
    addCity(screen, QStringLiteral("Hampi"));
    QCOMPARE(ui::MessageBox::lastText(), kDuplicate);
    QCOMPARE(screen.lbladdcity()->text(), QStringLiteral("City added successfully"));

    // Clicking the name box takes focus off the add button, which returns the notice to its
    // default text and colour. QTRY_COMPARE keeps polling because the reset follows focus events
    // delivered through the event loop.
    QTest::mouseClick(screen.txtCityName(), Qt::LeftButton);
    QTRY_COMPARE(screen.lbladdcity()->text(), QStringLiteral("Add new City"));
    QCOMPARE(screen.lbladdcity()->palette().color(QPalette::WindowText), ui::colorFromBgr(0x000080));
}

void CityManagementTest::addWaitsForAnotherWriterAndExplainsALockThatOutlastsTheWait_data()
{
    // Row one: the lock drops at 800 ms, well inside a 10000 ms wait, so the add goes through. Row
    // two: the lock is held for the whole scope and the wait gives up after 300 ms.
    QTest::addColumn<int>("lockMs"); // 0 holds it throughout
    QTest::addColumn<int>("busyTimeoutMs");
    QTest::newRow("lock released within the wait") << 800 << 10000;
    QTest::newRow("lock outlasts the wait") << 0 << 300;
}

void CityManagementTest::addWaitsForAnotherWriterAndExplainsALockThatOutlastsTheWait()
{
    // The lock is taken on a database file, which a server database does not have.
    if (TestDatabase::onPostgreSql())
        QSKIP("how a database file is locked");
    QFETCH(int, lockMs);
    QFETCH(int, busyTimeoutMs);
    TestDatabase db;
    data::ConnectionSettings settings;
    settings.busyTimeoutMs = busyTimeoutMs;
    // Set before the screen is built and the add is pressed.
    data::configureConnection(settings);
    admin::frmOptions screen;
    QVERIFY(selectCountry(screen, QStringLiteral("India")));
    {
        // Another writer holds the database file's write lock for lockMs milliseconds, or until
        // this scope ends, and the add runs while it is held.
        HeldWriteLock otherProgram(db.databaseFile(), std::chrono::milliseconds(lockMs));
        addCity(screen, QStringLiteral("Udupi"));
    }
    // Only the row with a timed lock expects a stored city.
    const bool stored = lockMs > 0;
    QCOMPARE(db.count(QStringLiteral("select count(*) from City where CityName = 'Udupi'")), stored ? 1 : 0);
    // What was typed stays for another try.
    QCOMPARE(screen.txtCityName()->text(), QStringLiteral("Udupi"));
    if (stored) {
        QVERIFY(ui::MessageBox::shown().isEmpty());
        return;
    }
    QCOMPARE(ui::MessageBox::shown().size(), 1);
    const ui::MessageBox::Shown& shown = ui::MessageBox::shown().constFirst();
    // The user gets one plain message, and the driver's text travels in detail; QVERIFY2 prints
    // that detail if the check fails.
    QCOMPARE(shown.text, QStringLiteral("The database is in use by another program or user. Nothing was saved. "
                                        "Try again in a moment."));
    QVERIFY2(shown.detail.contains(QLatin1String("database is locked")), qPrintable(shown.detail));
    // A failed save leaves the notice at its default.
    QCOMPARE(screen.lbladdcity()->text(), QStringLiteral("Add new City"));
}

QTEST_MAIN(CityManagementTest)
#include "test_city_management.moc"
