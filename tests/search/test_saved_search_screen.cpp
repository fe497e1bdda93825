/*
 * Exercises saved searches on the search screen with the clock fixed at 10:00 on Friday, 9 March
 * 2007. Each test opens the search screen through Screens and fills in criteria by typing,
 * clicking list items with pick, and choosing combo entries. It then saves them through the
 * SavedSearchBar and reopens or runs them. The checks cover restoring criteria after a reset,
 * per-user and everyone visibility with the administrator rule, clearing statuses and cities
 * deleted since saving along with a message, and a named date range taken from the day the search
 * runs. init gives each test a fresh database, the non-administrator "asha" and no shown messages.
 */
#include "app/ScreenCatalog.h"
#include "core/Clock.h"
#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "search/ChoiceList.h"
#include "search/SavedSearchBar.h"
#include "search/SavedSearchRun.h"
#include "search/frmResults.h"
#include "search/frmSearch.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"
#include "ui/Pickers.h"
#include "ui/Screens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using search::frmSearch;
using ui::Screens;

class SavedSearchScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void savedSearchFillsTheCriteriaBackInOneStep();
    void onlyAdministratorsSaveForEveryone();
    void removedStatusAndCityAreClearedAndTold();
    void menuRunsTheSearchWithTodaysDates();

private:
    frmSearch* openSearch();
    // Scrolls the exact-match item into view and clicks its centre, as a user would.
    void pick(QListWidget* list, const QString& text);
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

const QDate kToday(2007, 3, 9); // a Friday

// Q_ASSERT stops a debug run when the combo has no such entry.
int entryOf(const QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    Q_ASSERT(index >= 0);
    return index;
}

} // namespace

void SavedSearchScreenTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
    // The clock is fixed once for all tests, so "This week" and "Next 7 days" have known dates.
    core::Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
}

void SavedSearchScreenTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    ui::MessageBox::clearShown();
    data::CurrentUser().userName = QStringLiteral("asha");
    data::CurrentUser().administrator = false;
}

void SavedSearchScreenTest::cleanup()
{
    Screens::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Screens closed and their deferred deletes flushed before the database is released.
    m_db.reset();
}

frmSearch* SavedSearchScreenTest::openSearch()
{
    auto* screen = qobject_cast<frmSearch*>(Screens::show(ui::Screen::Search));
    Q_ASSERT(screen);
    return screen;
}

void SavedSearchScreenTest::pick(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

void SavedSearchScreenTest::savedSearchFillsTheCriteriaBackInOneStep()
{
    frmSearch* screen = openSearch();
    screen->txtCompany()->setText(QStringLiteral("Acme"));
    pick(screen->lstCountry(), QStringLiteral("India"));
    pick(screen->lstCity(), QStringLiteral("Bangalore"));
    pick(screen->lstStatus(), QStringLiteral("New Lead"));
    // On Friday 9 March, "This week" runs from Monday 5 March to Sunday 11 March.
    screen->cboFollowUpRange()->setCurrentIndex(entryOf(screen->cboFollowUpRange(), QStringLiteral("This week")));
    // A named range shows its dates of today and takes the pickers out of use.
    QCOMPARE(screen->dtFUO1()->value(), std::optional<QDate>(QDate(2007, 3, 5)));
    QVERIFY(!screen->dtFUO2()->isEnabled());
    screen->dtLMO1()->setValue(QDate(2007, 1, 1));
    screen->cmbOwner()->setCurrentIndex(entryOf(screen->cmbOwner(), QStringLiteral("Mine")));
    const core::SearchCriteria before = screen->criteria();

    search::SavedSearchBar* bar = screen->savedSearches();
    // Surrounding blanks are trimmed, so the row is stored as "My week".
    QVERIFY(bar->saveAs(QStringLiteral("  My week "), false));
    QCOMPARE(m_db->count("select count(*) from SavedSearch where Name = ? and OwnerName = ?", {"My week", "asha"}), 1);
    // Saving under the same name (any letter case) replaces it.
    QVERIFY(bar->saveAs(QStringLiteral("MY WEEK"), false));
    QCOMPARE(m_db->count("select count(*) from SavedSearch"), 1);

    screen->cmdReset()->click();
    QCOMPARE(screen->criteria().company, QString());
    // The combo holds one entry ahead of the saved searches, so the saved one is at index 1.
    QCOMPARE(bar->cboSaved()->count(), 2);
    bar->open(1);
    const core::SearchCriteria after = screen->criteria();
    QCOMPARE(after.company, before.company);
    QCOMPARE(after.countryIds, before.countryIds);
    QCOMPARE(after.cityIds, before.cityIds);
    QCOMPARE(after.statusIds, before.statusIds);
    QCOMPARE(after.followUpFrom, before.followUpFrom);
    // The end of the week, 11 March, comes back with the named range.
    QCOMPARE(after.followUpTo, std::optional<QDate>(QDate(2007, 3, 11)));
    QCOMPARE(after.lastModifiedFrom, std::optional<QDate>(QDate(2007, 1, 1)));
    QCOMPARE(after.lastModifiedTo, std::nullopt);
    QCOMPARE(screen->cboFollowUpRange()->currentText(), QStringLiteral("This week"));
    QCOMPARE(screen->cmbOwner()->currentText(), QStringLiteral("Mine"));
    QCOMPARE(after.ownerId, before.ownerId);
    QCOMPARE(ui::MessageBox::shown().size(), 0);

    // Another user does not see it.
    data::CurrentUser().userName = QStringLiteral("ravi");
    // After reloading for another user, only the leading entry remains.
    bar->reload();
    QCOMPARE(bar->cboSaved()->count(), 1);
}

void SavedSearchScreenTest::onlyAdministratorsSaveForEveryone()
{
    frmSearch* screen = openSearch();
    screen->txtCompany()->setText(QStringLiteral("Acme"));
    search::SavedSearchBar* bar = screen->savedSearches();
    // Saving for everyone is refused to non-administrators, a blank name is refused, and neither
    // stores a row.
    QVERIFY(!bar->saveAs(QStringLiteral("Team"), true));
    QVERIFY(ui::MessageBox::lastText().contains(QStringLiteral("Only administrators")));
    QVERIFY(!bar->saveAs(QStringLiteral("   "), false));
    QCOMPARE(m_db->count("select count(*) from SavedSearch"), 0);

    data::CurrentUser().administrator = true;
    QVERIFY(bar->saveAs(QStringLiteral("Team"), true));
    // The private save under the same name stays separate from the shared one, which is stored
    // with a null owner.
    QVERIFY(bar->saveAs(QStringLiteral("Team"), false));
    QCOMPARE(m_db->count("select count(*) from SavedSearch where OwnerName is null"), 1);
    // Everyone's search is listed for another user too, beside nothing of asha's own.
    data::CurrentUser().userName = QStringLiteral("ravi");
    bar->reload();
    // ravi sees the leading entry and the shared search, marked "(everyone)", but not asha's
    // private "Team".
    QCOMPARE(bar->cboSaved()->count(), 2);
    QCOMPARE(bar->cboSaved()->itemText(1), QStringLiteral("Team (everyone)"));
}

void SavedSearchScreenTest::removedStatusAndCityAreClearedAndTold()
{
    frmSearch* screen = openSearch();
    screen->txtCompany()->setText(QStringLiteral("Acme"));
    pick(screen->lstCountry(), QStringLiteral("India"));
    pick(screen->lstCity(), QStringLiteral("Bangalore"));
    pick(screen->lstStatus(), QStringLiteral("New Lead"));
    QVERIFY(screen->savedSearches()->saveAs(QStringLiteral("Leads"), false));
    // Deleted after saving, so the saved search refers to a status and city that no longer exist.
    m_db->execute("delete from Status where Status = ?", {"New Lead"});
    m_db->execute("delete from City where CityName = ?", {"Bangalore"});

    screen->cmdReset()->click();
    // Reloaded so the bar reads the saved search again from the database.
    screen->savedSearches()->reload();
    screen->savedSearches()->open(1);
    const QString told = ui::MessageBox::lastText();
    QVERIFY2(told.contains(QStringLiteral("status \"New Lead\" no longer exists")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("city \"Bangalore\" no longer exists")), qPrintable(told));
    const core::SearchCriteria criteria = screen->criteria();
    QCOMPARE(criteria.company, QStringLiteral("Acme"));
    QVERIFY(criteria.statusIds.isEmpty());
    QVERIFY(criteria.cityIds.isEmpty());
    // The country still exists and is kept.
    QCOMPARE(criteria.countryIds.size(), 1);

    // Run from the menu, the same search says so too and still runs.
    ui::MessageBox::clearShown();
    data::SavedSearch saved;
    {
        // The connection lives only for this block, before the search is run.
        data::ConnectionScope connection;
        saved = data::readSavedSearches(connection, QStringLiteral("asha")).front();
    }
    QVERIFY(search::runSavedSearch(nullptr, saved));
    QVERIFY(ui::MessageBox::lastText().contains(QStringLiteral("status \"New Lead\" no longer exists")));
}

void SavedSearchScreenTest::menuRunsTheSearchWithTodaysDates()
{
    frmSearch* screen = openSearch();
    screen->cboFollowUpRange()->setCurrentIndex(entryOf(screen->cboFollowUpRange(), QStringLiteral("Next 7 days")));
    QVERIFY(screen->savedSearches()->saveAs(QStringLiteral("Coming week"), false));
    data::SavedSearch saved;
    {
        data::ConnectionScope connection;
        saved = data::readSavedSearches(connection, QStringLiteral("asha")).front();
    }
    // Run a week later, the range is that day's.
    core::Clock::setFixed(QDateTime(kToday.addDays(7), QTime(10, 0)));
    const bool ran = search::runSavedSearch(nullptr, saved);
    core::Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
    QVERIFY(ran);
    auto* results = Screens::find<search::frmResults>(ui::Screen::Results);
    QVERIFY(results);
    const data::SearchFilter expected{
        {{data::SearchField::FollowUpOn, data::SearchMatch::Between, {kToday.addDays(7), kToday.addDays(13)}}}};
    QCOMPARE(results->filter(), expected);
}

QTEST_MAIN(SavedSearchScreenTest)
#include "test_saved_search_screen.moc"
