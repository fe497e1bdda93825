/*
 * Drives the search screen through its own widgets against a fixed clock and a new TestDatabase
 * per test. Each test opens the screen through the Screens registry, clicks list entries in their
 * viewports or types into fields, then checks lists, criteria(), the recorded message boxes or the
 * results screen. initTestCase must register the screens before any Screens::show. cleanup closes
 * every screen and delivers pending DeferredDelete events before the next test opens its own.
 */
#include "app/ScreenCatalog.h"
#include "core/Clock.h"
#include "data/clients/SearchFilter.h"
#include "search/ChoiceList.h"
#include "search/frmResults.h"
#include "search/frmSearch.h"
#include "support/TestDatabase.h"
#include "ui/Grid.h"
#include "ui/ListEntries.h"
#include "ui/MessageBox.h"
#include "ui/Pickers.h"
#include "ui/Screens.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using search::frmSearch;
using ui::Screens;

class SearchScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadOffersAnyFirstAndUntickedPickers();
    void countryClickRefillsOrAddsCities();
    void resetClearsAllButTheCityList();
    void searchRefusesWithTheFirstFailingCheck();
    void searchShowsResultsAndComesBackWithTheSameEntries();
    void workspaceFrameKeepsTitleBarAndCloseBox();

private:
    frmSearch* openSearch();
    void clickEntry(QListWidget* list, const QString& text, Qt::KeyboardModifiers modifiers = {});
    std::unique_ptr<TestDatabase> m_db;
};

void SearchScreenTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
    // The empty date pickers are expected to display this date, so the clock is fixed once for all
    // tests.
    core::Clock::setFixed(QDateTime(QDate(2007, 3, 9), QTime(10, 0)));
}

void SearchScreenTest::init()
{
    // Each test gets its own TestDatabase object, and the city and clients some tests insert go
    // into it.
    m_db = std::make_unique<TestDatabase>();
    ui::MessageBox::clearShown();
}

void SearchScreenTest::cleanup()
{
    Screens::closeAll();
    // Delivering DeferredDelete now destroys any widget the close scheduled with deleteLater
    // before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The cast gives null if the Search entry is not a frmSearch; Q_ASSERT catches that only in debug
// builds.
frmSearch* SearchScreenTest::openSearch()
{
    auto* screen = qobject_cast<frmSearch*>(Screens::show(ui::Screen::Search));
    Q_ASSERT(screen);
    return screen;
}

// Clicks the item in the viewport as a user would, so the list's own click and selection handling
// runs; with Ctrl held, ExtendedSelection adds to the selection. QVERIFY returns from this helper
// only, so a missing entry fails the test while the caller carries on.
void SearchScreenTest::clickEntry(QListWidget* list, const QString& text, Qt::KeyboardModifiers modifiers)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    // An item scrolled out of view has a rectangle outside the viewport, and the click would miss
    // it.
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(found.first()).center());
}

namespace {

QStringList texts(const QListWidget* list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

} // namespace

void SearchScreenTest::loadOffersAnyFirstAndUntickedPickers()
{
    frmSearch* screen = openSearch();
    for (const QListWidget* list :
         {static_cast<QListWidget*>(screen->lstCountry()), static_cast<QListWidget*>(screen->lstStatus())}) {
        const QStringList entries = texts(list);
        QVERIFY(entries.size() > 2);
        QCOMPARE(entries.first(), QStringLiteral("<Any>"));
        QCOMPARE(ui::itemData(list, 0), 0);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Starts at 2 so that <Any> in row 0 stays out of the order check: with <Any>, India,
        // Nepal, only Nepal against India is compared.
        for (int i = 2; i < entries.size(); ++i)
            QVERIFY2(!ui::collatesBefore(entries.at(i), entries.at(i - 1)), qPrintable(entries.at(i)));
    }
    QCOMPARE(texts(screen->lstCity()), QStringList{QStringLiteral("<Any>")});
    // Unticked pickers hold no value but still display the fixed clock's date.
    for (const ui::DatePicker* picker : {screen->dtFUO1(), screen->dtFUO2(), screen->dtLMO1(), screen->dtLMO2()}) {
        QVERIFY(!picker->hasValue());
        QCOMPARE(picker->shownDate(), QDate(2007, 3, 9));
    }
}

void SearchScreenTest::countryClickRefillsOrAddsCities()
{
    // A city only this test adds, so seeing it proves Nepal's cities were read after the click.
    m_db->execute(QStringLiteral("insert into City (CityName, CountryID) select 'Zed Town', CountryID from Country "
                                 "where CountryName = 'Nepal'"));
    frmSearch* screen = openSearch();
    clickEntry(screen->lstCountry(), QStringLiteral("India"));
    const QStringList india = texts(screen->lstCity());
    QCOMPARE(india.first(), QStringLiteral("<Any>"));
    QVERIFY(india.contains(QStringLiteral("Bangalore")));

    // A second country adds its cities (and one more "<Any>") to those listed.
    clickEntry(screen->lstCountry(), QStringLiteral("Nepal"), Qt::ControlModifier);
    const QStringList both = texts(screen->lstCity());
    // Each country's block brings its own <Any>, so two countries give two.
    QCOMPARE(both.count(QStringLiteral("<Any>")), 2);
    QVERIFY(both.contains(QStringLiteral("Bangalore")) && both.contains(QStringLiteral("Zed Town")));

    // The second "<Any>" is a real entry: it contributes 0, which matches no city.
    screen->lstCity()->item(1)->setSelected(true);
    QCOMPARE(screen->criteria().cityIds, QList<int>{0});

    // Back to one country: the list is rebuilt for the clicked one only.
    clickEntry(screen->lstCountry(), QStringLiteral("Nepal"));
    // A plain click replaces the selection, so only Nepal's <Any> and its one city remain.
    QCOMPARE(texts(screen->lstCity()), (QStringList{QStringLiteral("<Any>"), QStringLiteral("Zed Town")}));

    // Moving through the countries with the keyboard counts as a click.
    screen->lstCountry()->setFocus();
    // Up from Nepal makes the country above it current; the check expects that country to list no
    // cities.
    QTest::keyClick(screen->lstCountry(), Qt::Key_Up);
    QVERIFY(screen->lstCountry()->currentItem()->text() != QStringLiteral("Nepal"));
    QCOMPARE(texts(screen->lstCity()), QStringList{QStringLiteral("<Any>")});
}

void SearchScreenTest::resetClearsAllButTheCityList()
{
    frmSearch* screen = openSearch();
    const int countries = screen->lstCountry()->count();
    clickEntry(screen->lstCountry(), QStringLiteral("India"));
    clickEntry(screen->lstCity(), QStringLiteral("Bangalore"));
    clickEntry(screen->lstStatus(), QStringLiteral("New Lead"));
    screen->txtCompany()->setText(QStringLiteral("Acme"));
    screen->txtPhone()->setPlainText(QStringLiteral("080"));
    screen->dtFUO1()->setValue(QDate(2007, 1, 1));
    // Taken after the clicks, so the comparison after reset shows the city list was left as it
    // was.
    const QStringList cities = texts(screen->lstCity());

    screen->cmdReset()->click();
    QCOMPARE(screen->criteria().company, QString());
    QCOMPARE(screen->criteria().phone, QString());
    QVERIFY(!screen->dtFUO1()->hasValue());
    // The country list keeps its entries and <Any> first; only its selection is cleared.
    QCOMPARE(screen->lstCountry()->count(), countries);
    QCOMPARE(screen->lstCountry()->item(0)->text(), QStringLiteral("<Any>"));
    QVERIFY(screen->lstCountry()->selectedItems().isEmpty());
    QVERIFY(screen->lstStatus()->selectedItems().isEmpty());
    QCOMPARE(texts(screen->lstCity()), cities);
    QCOMPARE(screen->criteria().cityIds.size(), 1);
}

void SearchScreenTest::searchRefusesWithTheFirstFailingCheck()
{
    frmSearch* screen = openSearch();
    screen->txtClientid()->setText(QStringLiteral("abc"));
    screen->txtEmailid()->setPlainText(QStringLiteral("42"));
    // 'abc' fails the numeric client ID check, so that message must be the one shown, whatever the
    // e-mail check would say.
    screen->cmdFindresult()->click();
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("Please enter only numeric values in the client ID field"));
    QVERIFY(!Screens::isOpen(ui::Screen::Results));
    QVERIFY(screen->isVisible());

    screen->txtClientid()->clear();
    screen->txtCompany()->setText(QStringLiteral("Acme"));
    screen->txtEmailid()->clear();
    // The last-modified 'to' date is set while its 'from' date is left empty.
    screen->dtLMO2()->setValue(QDate(1999, 12, 31));
    // Return in the company box starts the search just as the button does.
    QTest::keyClick(screen->txtCompany(), Qt::Key_Return);
    QCOMPARE(ui::MessageBox::lastText(),
             QStringLiteral("Last modified  on-'TO' date must be greater than 'FROM' date"));
    QVERIFY(!Screens::isOpen(ui::Screen::Results));
    // A refused search leaves the typed text in place.
    QCOMPARE(screen->txtCompany()->text(), QStringLiteral("Acme"));
}

void SearchScreenTest::searchShowsResultsAndComesBackWithTheSameEntries()
{
    m_db->addClient(QStringLiteral("Asha"), QStringLiteral("Acme"));
    m_db->addClient(QStringLiteral("Ravi"), QStringLiteral("Beta"));
    frmSearch* screen = openSearch();
    screen->txtCompany()->setText(QStringLiteral("ac"));
    screen->cmdFindresult()->click();
    QVERIFY(ui::MessageBox::shown().isEmpty());
    // One prefix match on the company: 'ac' should find Acme but not Beta.
    const data::SearchFilter companyStartsWithAc{
        {{data::SearchField::Company, data::SearchMatch::Prefix, {QStringLiteral("ac")}}}};
    QVERIFY(!screen->isVisible());
    auto* results = Screens::find<search::frmResults>(ui::Screen::Results);
    QVERIFY(results && results->isVisible());
    QVERIFY(results->filter() == companyStartsWithAc);
    // rows() counts the header row: header plus Asha gives 2, and Asha sits in row 1.
    QCOMPARE(results->grid()->rows(), 2);
    QCOMPARE(results->grid()->textMatrix(1, search::ResultColumn::ClientName), QStringLiteral("Asha"));

    // Search again closes the results and shows the same search screen object with its text kept.
    results->cmdSearchagain()->click();
    QVERIFY(!Screens::isOpen(ui::Screen::Results));
    QCOMPARE(Screens::find<frmSearch>(ui::Screen::Search), screen);
    QVERIFY(screen->isVisible());
    QCOMPARE(screen->txtCompany()->text(), QStringLiteral("ac"));

    // Close only hides the screen; Screens still finds the same object.
    screen->cmdClose()->click();
    QVERIFY(!screen->isVisible());
    QCOMPARE(Screens::find<frmSearch>(ui::Screen::Search), screen);
}

void SearchScreenTest::workspaceFrameKeepsTitleBarAndCloseBox()
{
    QMdiArea workspace;
    workspace.resize(1200, 900);
    workspace.show();
    // The workspace is a local, so it is cleared again before the test returns.
    Screens::setWorkspace(&workspace);
    // A maximised window (the results) is active when the search is shown.
    QMdiSubWindow* maximised = workspace.addSubWindow(new QWidget);
    maximised->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&workspace));

    frmSearch* screen = openSearch();
    auto* frame = qobject_cast<QMdiSubWindow*>(screen->parentWidget());
    QVERIFY(frame);
    // Without a system menu the workspace draws no close box at all.
    QVERIFY(frame->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(frame->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // QTRY polls because the frame may take turns of the event loop to leave the maximised state.
    QTRY_VERIFY(!frame->isMaximized());
    QCOMPARE(frame->size(), frame->minimumSize());
    // Integer halving of the viewport width can put the centre one pixel off.
    QVERIFY(qAbs(frame->geometry().center().x() - workspace.viewport()->width() / 2) <= 1);

    // Screens are closed before the maximised window and the workspace go away.
    Screens::closeAll();
    delete maximised;
    Screens::setWorkspace(nullptr);
}

QTEST_MAIN(SearchScreenTest)
#include "test_search_screen.moc"
