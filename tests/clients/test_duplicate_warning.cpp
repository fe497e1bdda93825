/*
 * Checks that a new client who looks like one already stored is caught. First
 * core::findStoredDuplicate is given typed entries directly. Then the add screen is driven by
 * filling its boxes by object name and calling saveClient, with a ui::MessageBox answer queued
 * beforehand and the shown messages read back afterwards. Every test starts from a fresh
 * TestDatabase holding two clients, so row counts start at 2. The last test saves a duplicate
 * anyway, opens frmMerge from the add screen and checks that the stored client survives.
 */
#include "clients/frmAdd.h"
#include "clients/frmMerge.h"
#include "core/DuplicateCheck.h"
#include "data/accounts/CurrentUser.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Fills the child with the given object name, trying a single-line box before a multi-line one; a
// name matching neither stops the whole run through qFatal, so a renamed widget fails loudly
// instead of leaving a field silently empty.
void type(QWidget* screen, const QString& name, const QString& text)
{
    if (auto* line = screen->findChild<QLineEdit*>(name))
        line->setText(text);
    else if (auto* box = screen->findChild<QPlainTextEdit*>(name))
        box->setPlainText(text);
    else
        qFatal("no box %s", qPrintable(name));
}

} // namespace

class DuplicateWarningTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void storedDuplicates_data();
    void storedDuplicates();
    void addScreenAsksBeforeSavingALikelyDuplicate_data();
    void addScreenAsksBeforeSavingALikelyDuplicate();
    void duplicateSavedAnywayCanBeMergedAtOnce();

private:
    std::unique_ptr<TestDatabase> m_db;
    qint64 m_annId = 0;
};

// Runs before each test function and each data row, so every case sees exactly two stored clients:
// a filler client no row should match, and Ann, whose id is kept for the comparisons.
void DuplicateWarningTest::init()
{
    // The old database is dropped before the next one is created, so the two never exist together.
    m_db.reset();
    m_db = std::make_unique<TestDatabase>();
    prepareWidgetTests();
    data::CurrentUser().userName = QStringLiteral("sales1");
    m_db->addClient(QStringLiteral("Zed"), QStringLiteral("Zoo"));
    m_annId = m_db->addClient(QStringLiteral("Ann Smith"), QStringLiteral("Acme Ltd"));
    // Ann's stored e-mail has a leading blank and mixed case and her phone has spaces and signs,
    // so the rows below can show matches that ignore case, blanks and formatting.
    m_db->execute(QStringLiteral("update ClientDetails set Email = ?, Phone = ? where ClientID = ?"),
                  {QStringLiteral(" Ann@Acme.test"), QStringLiteral("+91 (80) 555-0101"), m_annId});
}

// Each row gives the four typed values and the rule expected to match Ann, or -1 when nothing
// should match.
void DuplicateWarningTest::storedDuplicates_data()
{
    QTest::addColumn<QStringList>("typed"); // name, company, e-mail, phone
    QTest::addColumn<int>("rule");          // -1: none
    QTest::newRow("e-mail in another case")
        << QStringList{"B", "C", "ann@ACME.test", ""} << int(core::DuplicateRule::Email);
    // Once blanks and signs are dropped, both sides give the digits 91805550101, so the phone rule
    // matches.
    QTest::newRow("phone written differently")
        << QStringList{"B", "C", "", "918055501 01"} << int(core::DuplicateRule::Phone);
    QTest::newRow("company and name without blanks")
        << QStringList{"annsmith", "ACME LTD", "", ""} << int(core::DuplicateRule::CompanyAndName);
    // Only part of the stored number's digits, which must not count as the same phone.
    QTest::newRow("some of the phone's digits") << QStringList{"B", "C", "", "8055501"} << -1;
    // The same name under another company is not enough, since the company-and-name rule needs
    // both.
    QTest::newRow("same name elsewhere") << QStringList{"Ann Smith", "Other", "", ""} << -1;
    // Empty entries must not be treated as equal to empty stored fields.
    QTest::newRow("nothing to compare") << QStringList{"", "", "", ""} << -1;
}

void DuplicateWarningTest::storedDuplicates()
{
    QFETCH(QStringList, typed);
    QFETCH(int, rule);
    core::NewClientEntries entries;
    entries.clientName = typed[0];
    entries.company = typed[1];
    entries.email = typed[2];
    entries.phone = typed[3];
    const auto found = core::findStoredDuplicate(entries);
    // With -1 standing for no match, this one comparison covers both matching and non-matching
    // rows.
    QCOMPARE(found ? int(found->rule) : -1, rule);
    if (found) {
        // Any match must point at Ann, never at the filler client.
        QCOMPARE(found->clientId, m_annId);
        QCOMPARE(found->clientName, QStringLiteral("Ann Smith"));
        QCOMPARE(found->company, QStringLiteral("Acme Ltd"));
    }
}

void DuplicateWarningTest::addScreenAsksBeforeSavingALikelyDuplicate_data()
{
    QTest::addColumn<bool>("saveAnyway");
    QTest::newRow("cancel") << false;
    QTest::newRow("save anyway") << true;
}

// The typed e-mail equals Ann's apart from case and the leading blank, while name and company both
// differ, so only the e-mail rule can fire.
void DuplicateWarningTest::addScreenAsksBeforeSavingALikelyDuplicate()
{
    QFETCH(bool, saveAnyway);
    clients::frmAdd screen;
    type(&screen, QStringLiteral("txtEditClientname"), QStringLiteral("A. Smith"));
    type(&screen, QStringLiteral("txtEditCompany"), QStringLiteral("Acme"));
    type(&screen, QStringLiteral("txtEditEmailid"), QStringLiteral("ann@acme.test"));
    // Old messages are cleared and the answer is queued before saving, because saveClient asks its
    // question through ui::MessageBox.
    ui::MessageBox::clearShown();
    ui::MessageBox::setNextAnswer(saveAnyway ? ui::MessageBox::Answer::Ok : ui::MessageBox::Answer::Cancel);
    screen.saveClient();

    QCOMPARE(ui::MessageBox::shown().size(), 1);
    const ui::MessageBox::Shown& asked = ui::MessageBox::shown().first();
    QCOMPARE(asked.buttons, ui::MessageBox::Buttons::SaveAnywayCancel);
    QCOMPARE(asked.text, QStringLiteral("This client may already be stored (same e-mail):\n\n"
                                        "Client ID %1, Ann Smith of Acme Ltd.\n\nSave anyway?")
                             .arg(m_annId));
    // The two seeded clients, plus the new one only when the answer was to save anyway.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), saveAnyway ? 3 : 2);
    // Cancel keeps what was typed for another try.
    QCOMPARE(screen.entries().clientName.isEmpty(), saveAnyway);

    // A client that repeats nobody is saved without a question.
    ui::MessageBox::clearShown();
    type(&screen, QStringLiteral("txtEditClientname"), QStringLiteral("New Person"));
    type(&screen, QStringLiteral("txtEditCompany"), QStringLiteral("New Co"));
    type(&screen, QStringLiteral("txtEditEmailid"), QStringLiteral("new@co.test"));
    screen.saveClient();
    QVERIFY(ui::MessageBox::shown().isEmpty());
    // One more row than before, whichever answer the first save got.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), saveAnyway ? 4 : 3);
}

// The merge button stays hidden until a duplicate is saved anyway, and hides again once that merge
// is done.
void DuplicateWarningTest::duplicateSavedAnywayCanBeMergedAtOnce()
{
    clients::frmAdd screen;
    QVERIFY(!screen.cmdMerge()->isVisibleTo(&screen));
    type(&screen, QStringLiteral("txtEditClientname"), QStringLiteral("A. Smith"));
    type(&screen, QStringLiteral("txtEditCompany"), QStringLiteral("Acme"));
    type(&screen, QStringLiteral("txtEditEmailid"), QStringLiteral("ann@acme.test"));
    ui::MessageBox::setNextAnswer(ui::MessageBox::Answer::Ok);
    screen.saveClient();
    QVERIFY(screen.cmdMerge()->isVisibleTo(&screen));

    screen.cmdMerge()->click();
    // The merge view is expected as a child of the add screen and is found by its type.
    auto* view = screen.findChild<clients::frmMerge*>();
    QVERIFY(view);
    // The stored client on the left, kept unless the user says otherwise.
    QCOMPARE(view->valueButton(QStringLiteral("ClientName"), 0)->text(), QStringLiteral("Ann Smith"));
    QCOMPARE(view->valueButton(QStringLiteral("ClientName"), 1)->text(), QStringLiteral("A. Smith"));
    QCOMPARE(view->keptSide(), 0);
    // Merging with the stored side kept removes the new row, so the count drops back to the two
    // seeded clients and Ann's row keeps her stored name.
    view->cmdMerge()->click();
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 2);
    QCOMPARE(m_db->query(QStringLiteral("select ClientName from ClientDetails where ClientID = ?"), {m_annId})
                 .text(QStringLiteral("ClientName")),
             QStringLiteral("Ann Smith"));
    QVERIFY(!screen.cmdMerge()->isVisibleTo(&screen));
}

// QTEST_MAIN supplies main and the application object that the widgets need.
QTEST_MAIN(DuplicateWarningTest)
#include "test_duplicate_warning.moc"
