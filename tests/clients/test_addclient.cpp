/*
 * Tests the add-client screen, clients::frmAdd: its opening state, the linked country and city
 * pickers, the checks that refuse a save, the exact contents of a saved ClientDetails row, and how
 * the screen resets for the next client. A single TestDatabase is created on first use and shared.
 * init empties ClientDetails, fixes the clock and sets the current user to sales1. cleanup closes
 * the screens and undoes what single tests change: the refused inserts, the renamed country and
 * the ODBC connection. Controls are found by object name through helpers that end the run when a
 * name is missing. defaultsWithoutWidgets checks the defaulting in core without any screen.
 */
#include "app/ScreenCatalog.h"
#include "clients/frmAdd.h"
#include "core/Clock.h"
#include "core/NewClientEntries.h"
#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "data/engine/Values.h"
#include "support/TestDatabase.h"
#include "ui/ListEntries.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Pickers.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <memory>

namespace {

// The fixed clock value. It appears in the comment block as "DATE :09 Mar 2007     TIME : 3:07:45
// PM", and the empty pickers display its date and time.
const QDateTime kNow(QDate(2007, 3, 9), QTime(15, 7, 45));

// The nine free-text boxes, each of which a successful save empties.
const QStringList kTextBoxes{
    QStringLiteral("txtEditClientname"),  QStringLiteral("txtEditPhone"),          QStringLiteral("txtEditDesignation"),
    QStringLiteral("txtEditEmailid"),     QStringLiteral("txtEditCompany"),        QStringLiteral("txtEditCompanytype"),
    QStringLiteral("txtEditCompanysize"), QStringLiteral("txtCompanyDescription"), QStringLiteral("txtComments")};

// Finds a child by type and object name. A missing control stops the whole run through qFatal
// rather than failing one check, because every later step would dereference it.
template <typename T> T* control(QWidget* screen, const QString& name)
{
    T* found = screen->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// Single-line boxes are QLineEdit and multi-line ones QPlainTextEdit. The QLineEdit lookup is
// tried first, and otherwise a QPlainTextEdit of that name is required.
QString boxText(QWidget* screen, const QString& name)
{
    if (auto* line = screen->findChild<QLineEdit*>(name))
        return line->text();
    return control<QPlainTextEdit>(screen, name)->toPlainText();
}

// Sets the text directly instead of sending keystrokes, using whichever of the two box kinds has
// that name.
void type(QWidget* screen, const QString& name, const QString& text)
{
    if (auto* line = screen->findChild<QLineEdit*>(name))
        line->setText(text);
    else
        control<QPlainTextEdit>(screen, name)->setPlainText(text);
}

QComboBox* combo(QWidget* screen, const QString& name)
{
    return control<QComboBox>(screen, name);
}

QStringList entriesOf(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

void clickSave(QWidget* screen)
{
    QTest::mouseClick(control<QPushButton>(screen, QStringLiteral("cmdSave")), Qt::LeftButton);
}

// WindowText is the palette role a QLabel draws its text in.
QColor textColour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class AddClientTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithIndiaBangaloreAndEmptyPickers();
    void opensWithoutCountryWhenIndiaIsMissing();
    void lightGreyStaysBehindTheBoxes();
    void pickingACountryRefillsItsCities();
    void refusedSaves_data();
    void refusedSaves();
    void savesEveryValueVerbatim_data();
    void savesEveryValueVerbatim();
    void emptyOptionalFieldsGetTheirDefaults();
    void defaultsWithoutWidgets();
    void readyForTheNextClientAfterSaving();
    void clickingTheTimePickerMakesItHoldATime_data();
    void clickingTheTimePickerMakesItHoldATime();
    void databaseFailureKeepsTheTypedValues();
    void closeUnloadsTheScreen();

private:
    std::unique_ptr<clients::frmAdd> openScreen();
    // Shared by all tests; init only empties ClientDetails. After an ODBC row cleanup resets it to
    // null, and the next init builds a native one.
    std::unique_ptr<TestDatabase> m_db;
};

void AddClientTest::initTestCase()
{
    prepareWidgetTests();
    app::defineScreens();
}

void AddClientTest::init()
{
    core::Clock::setFixed(kNow);
    data::CurrentUser().userName = QStringLiteral("sales1");
    ui::MessageBox::clearShown();
    // One seeded database serves every test; each starts without clients.
    if (!m_db)
        m_db = std::make_unique<TestDatabase>();
    // Removes the clients of the previous test, so the counts below start at 0.
    m_db->execute(QStringLiteral("delete from ClientDetails"));
}

void AddClientTest::cleanup()
{
    ui::Screens::closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Undo what single tests change, even when they stopped half-way.
    m_db->allowWrites(QStringLiteral("insert"));
    // Undoes the lower-case rename made by opensWithoutCountryWhenIndiaIsMissing. When nothing was
    // renamed no row matches and nothing changes.
    m_db->execute(QStringLiteral("update Country set CountryName = ? where CountryName = ?"),
                  {QStringLiteral("India"), QStringLiteral("india")});
    // The rest run on the native driver again.
    if (data::connectionSettings().forceOdbc)
        m_db.reset();
    core::Clock::reset();
}

std::unique_ptr<clients::frmAdd> AddClientTest::openScreen()
{
    auto screen = std::make_unique<clients::frmAdd>();
    screen->show();
    screen->activateWindow();
    // A failed wait only warns. The focus checks that need an active window report their own
    // failure.
    if (!QTest::qWaitForWindowActive(screen.get()))
        qWarning("the screen did not become active");
    return screen;
}

void AddClientTest::opensWithIndiaBangaloreAndEmptyPickers()
{
    auto screen = openScreen();
    QCOMPARE(combo(screen.get(), QStringLiteral("cmbEditCountry"))->currentText(), QStringLiteral("India"));

    QStringList indianCities;
    // Reads India's cities straight from the database. Both lists are sorted before they are
    // compared, because only their contents are checked.
    for (data::RecordSet rs = m_db->query(QStringLiteral("select CityName from City c join Country k on "
                                                         "c.CountryID = k.CountryID where k.CountryName = ?"),
                                          {QStringLiteral("India")});
         !rs.eof(); rs.moveNext())
        indianCities << rs.text(QStringLiteral("CityName"));
    QStringList shown = entriesOf(combo(screen.get(), QStringLiteral("cmbEditCity")));
    QCOMPARE(shown.size(), indianCities.size());
    shown.sort();
    indianCities.sort();
    QCOMPARE(shown, indianCities);
    QCOMPARE(combo(screen.get(), QStringLiteral("cmbEditCity"))->currentText(), QStringLiteral("Bangalore"));
    // Bangalore is preselected, and its item data is city id 20, the value a save stores in City
    // when no other city is picked.
    QCOMPARE(ui::itemData(combo(screen.get(), QStringLiteral("cmbEditCity")),
                          combo(screen.get(), QStringLiteral("cmbEditCity"))->currentIndex()),
             20);

    // No status is selected at first, and the combo offers one entry for each row of the Status
    // table.
    QCOMPARE(combo(screen.get(), QStringLiteral("cmbEditStatus"))->currentIndex(), -1);
    QCOMPARE(combo(screen.get(), QStringLiteral("cmbEditStatus"))->count(),
             m_db->count(QStringLiteral("select count(*) from Status")));

    auto* date = control<ui::DatePicker>(screen.get(), QStringLiteral("dtpickerFUO"));
    auto* time = control<ui::TimePicker>(screen.get(), QStringLiteral("dtpickertime"));
    // Both pickers start without a value, yet they display the date and time of the fixed clock.
    QVERIFY(!date->hasValue());
    QVERIFY(!time->hasValue());
    QCOMPARE(date->shownDate(), kNow.date());
    QCOMPARE(time->shownTime(), kNow.time());
    QCOMPARE(control<QLabel>(screen.get(), QStringLiteral("lbladdstatus"))->text(), QStringLiteral("Add a new client"));
}

void AddClientTest::lightGreyStaysBehindTheBoxes()
{
    auto screen = openScreen();
    QCOMPARE(screen->palette().color(QPalette::Window), ui::colorFromBgr(0x00E0E0E0));
    // The boxes without a colour of their own keep the usual writing background, so
    // they do not look switched off against the window.
    for (const QString& name : {QStringLiteral("txtCompanyDescription"), QStringLiteral("txtComments")})
        QCOMPARE(control<QPlainTextEdit>(screen.get(), name)->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
    // The client name box has a Base colour of its own, unlike the two plain-text boxes above,
    // which keep the application default.
    QCOMPARE(control<QLineEdit>(screen.get(), QStringLiteral("txtEditClientname"))->palette().color(QPalette::Base),
             ui::colorFromBgr(0x00FFFFFF));
}

void AddClientTest::opensWithoutCountryWhenIndiaIsMissing()
{
    // With only the case of India changed, the screen selects no country, loads no cities and
    // shows no message.
    m_db->execute(QStringLiteral("update Country set CountryName = ? where CountryName = ?"),
                  {QStringLiteral("india"), QStringLiteral("India")});
    auto screen = openScreen();
    QCOMPARE(combo(screen.get(), QStringLiteral("cmbEditCountry"))->currentIndex(), -1);
    QCOMPARE(combo(screen.get(), QStringLiteral("cmbEditCity"))->count(), 0);
    QVERIFY(ui::MessageBox::shown().isEmpty());
}

void AddClientTest::pickingACountryRefillsItsCities()
{
    auto screen = openScreen();
    QComboBox* country = combo(screen.get(), QStringLiteral("cmbEditCountry"));
    QComboBox* city = combo(screen.get(), QStringLiteral("cmbEditCity"));

    // Choosing Germany replaces the city list with Germany's cities, counted here from the
    // database by the country's item data. No city is left selected, and Bangalore is gone.
    QVERIFY(ui::SelectComboItem(country, QStringLiteral("Germany")));
    const qint64 german = m_db->count(QStringLiteral("select count(*) from City where CountryID = ?"),
                                      {ui::itemData(country, country->currentIndex())});
    QVERIFY(german > 0);
    QCOMPARE(city->count(), german);
    QCOMPARE(city->currentIndex(), -1);
    QVERIFY(!entriesOf(city).contains(QStringLiteral("Bangalore")));

    // A country without cities leaves the city combo empty.
    QVERIFY(ui::SelectComboItem(country, QStringLiteral("Albania")));
    QCOMPARE(city->count(), 0);
}

void AddClientTest::refusedSaves_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("country"); // picked before saving; empty keeps India
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString nameMessage = QStringLiteral("Client Name is mandatory to add a client");
    const QString companyMessage = QStringLiteral("Company field is mandatory to add a client");
    const QString cityMessage = QStringLiteral("Please select a city to add a client");
    // Together the rows show that the checks run in the order name, company, city. Only the first
    // failing check is reported, and its control gets the focus.
    QTest::newRow("both empty: only the name is reported")
        << QString() << QString() << QString() << nameMessage << QStringLiteral("txtEditClientname");
    QTest::newRow("name empty") << QString() << QStringLiteral("Acme") << QString() << nameMessage
                                << QStringLiteral("txtEditClientname");
    QTest::newRow("company empty") << QStringLiteral("Ann") << QString() << QString() << companyMessage
                                   << QStringLiteral("txtEditCompany");
    QTest::newRow("mandatory fields come before the city")
        << QStringLiteral("Ann") << QString() << QStringLiteral("Germany") << companyMessage
        << QStringLiteral("txtEditCompany");
    QTest::newRow("another country picked, no city chosen")
        << QStringLiteral("Ann") << QStringLiteral("Acme") << QStringLiteral("Germany") << cityMessage
        << QStringLiteral("cmbEditCity");
    QTest::newRow("country without cities")
        << QStringLiteral("Ann") << QStringLiteral("Acme") << QStringLiteral("Albania") << cityMessage
        << QStringLiteral("cmbEditCity");
}

void AddClientTest::refusedSaves()
{
    QFETCH(QString, name);
    QFETCH(QString, company);
    QFETCH(QString, country);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    auto screen = openScreen();
    // An empty country keeps India with Bangalore preselected, so the city check passes and only
    // the name and company checks can fail.
    if (!country.isEmpty())
        QVERIFY(ui::SelectComboItem(combo(screen.get(), QStringLiteral("cmbEditCountry")), country));
    type(screen.get(), QStringLiteral("txtEditClientname"), name);
    type(screen.get(), QStringLiteral("txtEditCompany"), company);
    // The comment and the empty size are typed so the test can show that a refused save neither
    // writes the comment block into the box nor fills in the size default.
    type(screen.get(), QStringLiteral("txtComments"), QStringLiteral("first call"));
    type(screen.get(), QStringLiteral("txtEditCompanysize"), QString());
    clickSave(screen.get());

    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QCOMPARE(ui::MessageBox::lastText(), message);
    QCOMPARE(ui::MessageBox::shown().first().title, QStringLiteral("Quorvendale"));
    // The control named by the failing check gets the keyboard focus.
    QCOMPARE(QApplication::focusWidget(), screen->findChild<QWidget*>(focus));
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 0);
    // Nothing on the screen changed: no block around the comment, no defaults filled in.
    QCOMPARE(boxText(screen.get(), QStringLiteral("txtComments")), QStringLiteral("first call"));
    QCOMPARE(boxText(screen.get(), QStringLiteral("txtEditCompanysize")), QString());
    QCOMPARE(boxText(screen.get(), QStringLiteral("txtEditClientname")), name);
}

void AddClientTest::savesEveryValueVerbatim_data()
{
    QTest::addColumn<bool>("forceOdbc");
    QTest::newRow("native SQLite") << false;
    QTest::newRow("ODBC") << true;
}

void AddClientTest::savesEveryValueVerbatim()
{
    QFETCH(bool, forceOdbc);
    if (forceOdbc) {
        // Replaces the shared database with one opened through ODBC; cleanup drops it again
        // afterwards.
        m_db.reset();
        m_db = std::make_unique<TestDatabase>(TestDatabase::Options{.forceOdbc = true});
    }
    // The earlier client lets the new row be found by ClientID <> earlier, and shows that the new
    // id is larger.
    const qint64 earlier = m_db->addClient(QStringLiteral("Earlier"), QStringLiteral("Old Co"));
    // A user name with quotes and a colon is written into the comment block unchanged.
    data::CurrentUser().userName = QStringLiteral("o'neil:\"x\"");

    auto screen = openScreen();
    // Quotes, percent signs, hashes, semicolons and text shaped like SQL must come back exactly as
    // typed.
    const QString name = QStringLiteral("O'Brien \"Bob\" ' OR '1'='1");
    const QString company = QStringLiteral("100% #1 Widgets; drop table City --");
    // The expected stored form. A lone \n typed into a multi-line field is saved as \r\n, so "+91
    // 80 1234\n+91 98 5678" becomes "+91 80 1234\r\n+91 98 5678".
    const QString phone = QStringLiteral("+91 80 1234\r\n+91 98 5678");
    const QString comment = QStringLiteral("Asked for a price list.\r\nCall back: \"after 5\"\r\n\r\n50% off?");
    type(screen.get(), QStringLiteral("txtEditClientname"), name);
    type(screen.get(), QStringLiteral("txtEditCompany"), company);
    type(screen.get(), QStringLiteral("txtEditPhone"), QStringLiteral("+91 80 1234\n+91 98 5678"));
    type(screen.get(), QStringLiteral("txtEditDesignation"), QStringLiteral("V.P. (Sales)"));
    type(screen.get(), QStringLiteral("txtEditEmailid"), QStringLiteral("a@b.in; c@d.in"));
    type(screen.get(), QStringLiteral("txtEditCompanytype"), QStringLiteral("Pvt. Ltd."));
    type(screen.get(), QStringLiteral("txtEditCompanysize"), QStringLiteral("250"));
    type(screen.get(), QStringLiteral("txtCompanyDescription"), QStringLiteral("Makes #2 pencils\nand 'pens'"));
    type(screen.get(), QStringLiteral("txtComments"),
         QStringLiteral("Asked for a price list.\nCall back: \"after 5\"\n\n50% off?"));
    QComboBox* status = combo(screen.get(), QStringLiteral("cmbEditStatus"));
    QVERIFY(ui::SelectComboItem(status, QStringLiteral("Contacted")));
    // The id behind the Contacted entry, compared with StatusID below.
    const int contactedId = ui::itemData(status, status->currentIndex());
    control<ui::DatePicker>(screen.get(), QStringLiteral("dtpickerFUO"))->setValue(QDate(2007, 3, 12));
    control<ui::TimePicker>(screen.get(), QStringLiteral("dtpickertime"))->setValue(QTime(10, 30));
    clickSave(screen.get());

    // No message box means the save passed the checks and the insert succeeded; if a box did
    // appear, its text is printed.
    QVERIFY2(ui::MessageBox::shown().isEmpty(), qPrintable(ui::MessageBox::lastText()));
    // The save leaves no database connection open afterwards.
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 2);
    data::RecordSet row = m_db->query(QStringLiteral("select * from ClientDetails where ClientID <> ?"), {earlier});
    QVERIFY(row.field(QStringLiteral("ClientID")).toLongLong() > earlier);
    QCOMPARE(row.text(QStringLiteral("ClientName")), name);
    QCOMPARE(row.text(QStringLiteral("Company")), company);
    QCOMPARE(row.text(QStringLiteral("Phone")), phone);
    QCOMPARE(row.text(QStringLiteral("Designation")), QStringLiteral("V.P. (Sales)"));
    QCOMPARE(row.text(QStringLiteral("Email")), QStringLiteral("a@b.in; c@d.in"));
    QCOMPARE(row.text(QStringLiteral("CompanyType")), QStringLiteral("Pvt. Ltd."));
    QCOMPARE(row.text(QStringLiteral("CompanySize")), QStringLiteral("250"));
    QCOMPARE(row.text(QStringLiteral("CompanyDescription")), QStringLiteral("Makes #2 pencils\r\nand 'pens'"));
    QCOMPARE(row.field(QStringLiteral("StatusID")).toInt(), contactedId);
    // No city was picked, so the preselected Bangalore id 20 is stored.
    QCOMPARE(row.field(QStringLiteral("City")).toInt(), 20);
    QCOMPARE(data::toDate(row.field(QStringLiteral("FollowUpOn"))), std::optional<QDate>(QDate(2007, 3, 12)));
    QCOMPARE(data::toTime(row.field(QStringLiteral("FollowUpTime"))), std::optional<QTime>(QTime(10, 30)));
    // The date columns other than the follow-up ones stay NULL for a new client.
    for (const QString& never : {QStringLiteral("LastModifiedOn"), QStringLiteral("DemoScheduledon"),
                                 QStringLiteral("DemoGivenOn"), QStringLiteral("ProposalSentOn")})
        QVERIFY2(row.isNull(never), qPrintable(never));
    // Comments begins with a header: the author line, then the clock's date and time (3:07:45 PM,
    // with no leading zero on the hour), then the follow-up date and time (10:30 AM). The typed
    // comment follows, then a blank line, with every line ending in \r\n.
    QCOMPARE(row.text(QStringLiteral("Comments")),
             QStringLiteral("CLIENT ADDED BY :o'neil:\"x\"\r\nDATE :09 Mar 2007     TIME : 3:07:45 PM\r\n"
                            "Follow Up date: 12 Mar 2007    Follow Up Time : 10:30 AM\r\n") +
                 comment + QStringLiteral("\r\n\r\n"));
}

void AddClientTest::emptyOptionalFieldsGetTheirDefaults()
{
    auto screen = openScreen();
    // A name and company made only of spaces pass the mandatory checks and are stored untrimmed.
    type(screen.get(), QStringLiteral("txtEditClientname"), QStringLiteral(" "));
    type(screen.get(), QStringLiteral("txtEditCompany"), QStringLiteral("  "));
    clickSave(screen.get());

    QVERIFY2(ui::MessageBox::shown().isEmpty(), qPrintable(ui::MessageBox::lastText()));
    data::RecordSet row = m_db->query(QStringLiteral("select * from ClientDetails"));
    QCOMPARE(row.rowCount(), 1);
    QCOMPARE(row.text(QStringLiteral("ClientName")), QStringLiteral(" "));
    QCOMPARE(row.text(QStringLiteral("Company")), QStringLiteral("  "));
    // The untouched status is saved as 1, the empty size as "0", the empty description as the
    // fixed text, and the empty pickers as NULL.
    QCOMPARE(row.field(QStringLiteral("StatusID")).toInt(), 1);
    QCOMPARE(row.text(QStringLiteral("CompanySize")), QStringLiteral("0"));
    QCOMPARE(row.text(QStringLiteral("CompanyDescription")), QStringLiteral("No Description Added"));
    QVERIFY(row.isNull(QStringLiteral("FollowUpOn")));
    QVERIFY(row.isNull(QStringLiteral("FollowUpTime")));
    // With no follow-up, the header keeps its labels with empty values. The empty comment sits
    // between the header's \r\n and the trailing \r\n\r\n, which gives the three line breaks at
    // the end.
    QCOMPARE(row.text(QStringLiteral("Comments")),
             QStringLiteral("CLIENT ADDED BY :sales1\r\nDATE :09 Mar 2007     TIME : 3:07:45 PM\r\n"
                            "Follow Up date:     Follow Up Time : \r\n\r\n\r\n"));
}

void AddClientTest::defaultsWithoutWidgets()
{
    // Drives the core functions with no screen; city id 7 is simply carried through to the row.
    core::NewClientEntries entries;
    entries.clientName = QStringLiteral("Ann");
    entries.company = QStringLiteral("Acme");
    entries.cityId = 7;
    const core::LogStamp stamp = core::stampAt(QStringLiteral("sales1"), kNow);
    // A result that tests false means the entries pass every check.
    QVERIFY(!core::checkNewClient(entries));

    // With statusId unset the row gets 1. cityId is copied, and the empty size and description get
    // "0" and the fixed text.
    data::NewClient row = core::buildNewClient(entries, stamp);
    QCOMPARE(row.statusId, qint16(1));
    QCOMPARE(row.cityId, qint16(7));
    QCOMPARE(row.companySize, QStringLiteral("0"));
    QCOMPARE(row.companyDescription, QStringLiteral("No Description Added"));

    // Typed values win over the defaults, even ones that look empty.
    entries.statusId = 4;
    // A single space is not treated as empty, and a description of "0" is kept as typed.
    entries.companySize = QStringLiteral(" ");
    entries.companyDescription = QStringLiteral("0");
    row = core::buildNewClient(entries, stamp);
    QCOMPARE(row.statusId, qint16(4));
    QCOMPARE(row.companySize, QStringLiteral(" "));
    QCOMPARE(row.companyDescription, QStringLiteral("0"));
}

void AddClientTest::readyForTheNextClientAfterSaving()
{
    auto screen = openScreen();
    // Each box gets a distinct value, so the clearing of every one can be checked.
    for (const QString& name : kTextBoxes)
        type(screen.get(), name, QStringLiteral("value of ") + name);
    QComboBox* status = combo(screen.get(), QStringLiteral("cmbEditStatus"));
    QVERIFY(ui::SelectComboItem(status, QStringLiteral("Interested")));
    auto* date = control<ui::DatePicker>(screen.get(), QStringLiteral("dtpickerFUO"));
    date->setValue(QDate(2007, 3, 20));
    auto* save = control<QPushButton>(screen.get(), QStringLiteral("cmdSave"));
    // Save is focused first, because the success notice lasts only while Save holds the focus.
    save->setFocus();
    clickSave(screen.get());

    auto* notice = control<QLabel>(screen.get(), QStringLiteral("lbladdstatus"));
    QCOMPARE(notice->text(), QStringLiteral("Client added successfully"));
    // After a save the notice is black, and the text boxes are empty. Country, city, status and
    // follow-up date keep their values, and the time picker still has none.
    QCOMPARE(textColour(notice), QColor(Qt::black));
    for (const QString& name : kTextBoxes)
        QVERIFY2(boxText(screen.get(), name).isEmpty(), qPrintable(name));
    QCOMPARE(combo(screen.get(), QStringLiteral("cmbEditCountry"))->currentText(), QStringLiteral("India"));
    QCOMPARE(combo(screen.get(), QStringLiteral("cmbEditCity"))->currentText(), QStringLiteral("Bangalore"));
    QCOMPARE(status->currentText(), QStringLiteral("Interested"));
    QCOMPARE(date->value(), std::optional<QDate>(QDate(2007, 3, 20)));
    QVERIFY(!control<ui::TimePicker>(screen.get(), QStringLiteral("dtpickertime"))->hasValue());

    // The notice stays until the focus leaves the Save button.
    QVERIFY(save->hasFocus());
    // Moving the focus to another control brings back the default notice in its default colour.
    control<QLineEdit>(screen.get(), QStringLiteral("txtEditClientname"))->setFocus();
    QCOMPARE(notice->text(), QStringLiteral("Add a new client"));
    QCOMPARE(textColour(notice), ui::colorFromBgr(0x00000080));

    // The next client goes in at once, with the choices left from the first.
    type(screen.get(), QStringLiteral("txtEditClientname"), QStringLiteral("Second"));
    type(screen.get(), QStringLiteral("txtEditCompany"), QStringLiteral("Second Co"));
    clickSave(screen.get());
    // Both clients are stored with the kept status and Bangalore's id 20.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where StatusID = ? and City = ?"),
                         {ui::itemData(status, status->currentIndex()), 20}),
             2);
}

void AddClientTest::clickingTheTimePickerMakesItHoldATime_data()
{
    QTest::addColumn<bool>("onShownTime");
    // The shown time is a text box of its own inside the editor; the arrows are not.
    QTest::newRow("shown time") << true;
    QTest::newRow("arrows") << false;
}

void AddClientTest::clickingTheTimePickerMakesItHoldATime()
{
    QFETCH(bool, onShownTime);
    auto screen = openScreen();
    auto* time = control<ui::TimePicker>(screen.get(), QStringLiteral("dtpickertime"));
    QVERIFY(!time->hasValue());
    QWidget* clicked = time->editor();
    if (onShownTime)
        clicked = time->editor()->findChild<QLineEdit*>();
    QVERIFY(clicked);
    // The click lands 3 pixels in from the right edge, at mid height.
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(clicked->width() - 3, clicked->height() / 2));
    // An arrow also steps the time; either way the picker now holds the time it shows.
    QCOMPARE(time->value(), std::optional<QTime>(time->shownTime()));
    // Holding a value does not bring up the picker's check box.
    QVERIFY(!time->isCheckBoxVisible());
}

void AddClientTest::databaseFailureKeepsTheTypedValues()
{
    auto screen = openScreen();
    // From here inserts fail with this text, which the error message must contain.
    m_db->refuseWrites(QStringLiteral("insert"), QStringLiteral("the disk is full"));
    type(screen.get(), QStringLiteral("txtEditClientname"), QStringLiteral("Ann"));
    type(screen.get(), QStringLiteral("txtEditCompany"), QStringLiteral("Acme"));
    type(screen.get(), QStringLiteral("txtComments"), QStringLiteral("first call"));
    clickSave(screen.get());

    QCOMPARE(ui::MessageBox::shown().size(), 1);
    QVERIFY2(ui::MessageBox::lastText().contains(QStringLiteral("the disk is full")),
             qPrintable(ui::MessageBox::lastText()));
    // The connection is closed after the failed insert as well.
    QVERIFY(!data::isConnectionOpen());
    QCOMPARE(boxText(screen.get(), QStringLiteral("txtEditClientname")), QStringLiteral("Ann"));
    QCOMPARE(boxText(screen.get(), QStringLiteral("txtEditCompany")), QStringLiteral("Acme"));
    QCOMPARE(boxText(screen.get(), QStringLiteral("txtComments")), QStringLiteral("first call"));
    // The description default was not written back into the box, and the notice is unchanged.
    QCOMPARE(boxText(screen.get(), QStringLiteral("txtCompanyDescription")), QString());
    QCOMPARE(control<QLabel>(screen.get(), QStringLiteral("lbladdstatus"))->text(), QStringLiteral("Add a new client"));

    // Once the cause is gone the same values go in, with the block built only once.
    m_db->allowWrites(QStringLiteral("insert"));
    clickSave(screen.get());
    // The stored comment holds the header and "first call" once, with empty follow-up values, so
    // the failed attempt left no text behind.
    QCOMPARE(m_db->query(QStringLiteral("select Comments from ClientDetails")).text(QStringLiteral("Comments")),
             QStringLiteral("CLIENT ADDED BY :sales1\r\nDATE :09 Mar 2007     TIME : 3:07:45 PM\r\n"
                            "Follow Up date:     Follow Up Time : \r\nfirst call\r\n\r\n"));
}

void AddClientTest::closeUnloadsTheScreen()
{
    // Opened through ui::Screens, so the test covers what Exit does to a managed screen.
    QWidget* screen = ui::Screens::show(ui::Screen::AddClient);
    QVERIFY(qobject_cast<clients::frmAdd*>(screen));
    type(screen, QStringLiteral("txtEditClientname"), QStringLiteral("half typed"));
    QTest::mouseClick(control<QPushButton>(screen, QStringLiteral("cmdExit")), Qt::LeftButton);
    // Exit closes the screen rather than hiding it. The flush then deletes it, so the next show
    // builds a new instance with an empty name box.
    QVERIFY(!ui::Screens::isOpen(ui::Screen::AddClient));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    screen = ui::Screens::show(ui::Screen::AddClient);
    QCOMPARE(boxText(screen, QStringLiteral("txtEditClientname")), QString());
}

QTEST_MAIN(AddClientTest)
#include "test_addclient.moc"
