/*
 * Tests bulk writing of imported clients, both through core::writeClients directly and through the
 * import screen frmImport. The direct tests check batching: clients are written in batches of a
 * given size, and a callback hears the running count after each whole batch and returns whether to
 * go on. A failure or a cancel therefore leaves only whole batches stored. The screen tests follow
 * a file through openFile, then checkRows, which builds the plan and summary, then importClients.
 * They cover CSV and workbook input, duplicate handling, merging from the list of likely pairs,
 * and staying responsive while another connection holds the write lock.
 */
#include "clients/frmImport.h"
#include "clients/frmMerge.h"
#include "core/Clock.h"
#include "core/ImportWriter.h"
#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "support/HeldWriteLock.h"
#include "support/TestDatabase.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <xlsxwriter.h>

namespace {

// Makes count distinct clients named by their index, all in city 20, so a refused row can be
// placed at a known position and stored rows can be found by name.
std::vector<data::NewClient> numberedClients(int count)
{
    std::vector<data::NewClient> clients(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        clients[i].clientName = QStringLiteral("Client %1").arg(i);
        clients[i].company = QStringLiteral("Company %1").arg(i);
        clients[i].cityId = 20;
    }
    return clients;
}

// Makes the database refuse any client named "poison", the way a locked or full
// database refuses a statement in the middle of a batch.
void refusePoison(TestDatabase& db)
{
    // The engine is asked inside its own connection scope, which ends at the closing brace before
    // any trigger statement runs.
    bool postgres = false;
    {
        data::ConnectionScope connection;
        postgres = data::currentDialect().engine() == data::Engine::PostgreSQL;
    }
    // PostgreSQL needs a separate trigger function that raises the error; the other branch puts
    // the condition in a when clause and aborts with raise.
    if (postgres) {
        db.execute(QStringLiteral("create function refuse_poison() returns trigger as $$ begin "
                                  "if new.clientname = 'poison' then raise exception 'refused by a test'; end if; "
                                  "return new; end $$ language plpgsql"));
        db.execute(QStringLiteral("create trigger refuse_poison before insert on ClientDetails "
                                  "for each row execute function refuse_poison()"));
    } else {
        db.execute(
            QStringLiteral("create trigger refuse_poison before insert on ClientDetails "
                           "when new.ClientName = 'poison' begin select raise(abort, 'refused by a test'); end"));
    }
}

// Writes the bytes exactly as given and stops the run if any are lost, so each test controls
// separators, line ends and leading bytes.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class ImportWritingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void failureHalfwayKeepsWholeBatchesOnly();
    void cancelStopsAfterAWholeBatch();
    void screenChecksThenImportsThenFindsDuplicates();
    void duplicatesStoredAnywayCanBeMergedFromTheList();
    void summaryLeavesOutWhatDidNotHappen();
    void screenImportsTheChosenSheetOfAWorkbook();
    void windowAnswersWhileABatchWaits();
    void screenRefusesFilesItCannotRead_data();
    void screenRefusesFilesItCannotRead();

private:
    std::unique_ptr<TestDatabase> m_db;
};

// The clock is fixed so that the added-by header written into Comments can be compared word for
// word.
void ImportWritingTest::init()
{
    m_db.reset();
    m_db = std::make_unique<TestDatabase>();
    prepareWidgetTests();
    data::CurrentUser().userName = QStringLiteral("importer");
    core::Clock::setFixed(QDateTime(QDate(2027, 1, 4), QTime(9, 30, 0)));
}

// 350 clients in batches of 100 with row 250 refused: rows 0-99 and 100-199 commit, while the
// third batch (200-299) fails at its 51st row and is undone whole, so 200 rows stay and the
// callback heard only 100 and 200.
void ImportWritingTest::failureHalfwayKeepsWholeBatchesOnly()
{
    refusePoison(*m_db);
    std::vector<data::NewClient> clients = numberedClients(350);
    clients[250].clientName = QStringLiteral("poison");
    QList<qint64> heard;
    const core::ImportOutcome outcome = core::writeClients(
        clients, [&heard](qint64 added) { return heard.append(added), true; }, 100);

    QCOMPARE(outcome.added, 200);
    QVERIFY(!outcome.cancelled);
    QVERIFY2(outcome.failure.contains(QStringLiteral("refused by a test")), qPrintable(outcome.failure));
    QCOMPARE(heard, (QList<qint64>{100, 200}));
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 200);
    // Client 249 came before the refused row but in the same batch, so its absence shows the batch
    // was rolled back, not cut short.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientName = 'Client 249'")), 0);
    // The writer is expected to close its connection even when a batch fails.
    QVERIFY(!data::isConnectionOpen());
    // The total attempted is passed in separately, which is where the 350 in the sentence comes
    // from.
    QVERIFY(core::describeOutcome(outcome, 350).contains(QStringLiteral("200 of 350 clients were added")));
}

void ImportWritingTest::cancelStopsAfterAWholeBatch()
{
    // The callback returns false once 100 are added, so writing stops after the first of three
    // batches and the remaining 150 are never written.
    const core::ImportOutcome outcome = core::writeClients(
        numberedClients(250), [](qint64 added) { return added < 100; }, 100);
    QCOMPARE(outcome.added, 100);
    QVERIFY(outcome.cancelled);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 100);

    // A cancel after the last batch changes nothing: everything is stored.
    const core::ImportOutcome whole = core::writeClients(
        numberedClients(100), [](qint64) { return false; }, 100);
    QCOMPARE(whole.added, 100);
    QVERIFY(!whole.cancelled);
}

void ImportWritingTest::screenChecksThenImportsThenFindsDuplicates()
{
    // Semicolon-separated with CRLF ends: a quoted note containing both the separator and a line
    // break, a row without a name, a row with an unknown status and city, and a capitalised repeat
    // of the first client.
    const QString path = writeFile(
        m_db->folder(), QStringLiteral("leads.csv"),
        "\xEF\xBB\xBF"
        "Name;Company;E-mail;Phone;Status;City;Country;Notes\r\n"
        "Ann Smith;Acme;ann@acme.test;+91 80 5550 1001;Contacted;Delhi;India;\"Met at the fair;\r\nwants a demo\"\r\n"
        "Bob Jones;Bee Ltd;;;;;;\r\n"
        ";Nameless Co;;;;;;\r\n"
        "Carl Diaz;Cee;carl@cee.test;;Hibernating;Nowhereville;India;\r\n"
        "ANN SMITH;ACME;;;;;;\r\n");
    clients::frmImport screen(true);
    QVERIFY(screen.openFile(path));
    QCOMPARE(screen.encodingBox()->currentText(), QStringLiteral("UTF-8"));
    QCOMPARE(screen.separatorBox()->currentData().toChar(), QChar(u';'));
    // Five rows, although six line breaks follow the header, because the quoted note spans two of
    // them.
    QCOMPARE(screen.preview()->rowCount(), 5);
    QCOMPARE(screen.fieldBox(core::ImportField::Comments)->currentText(), QStringLiteral("Notes"));

    screen.checkRows();
    QCOMPARE(screen.plan().refused.size(), 2u); // no name; unknown status
    QCOMPARE(screen.plan().duplicates, 1);      // line 7 repeats line 2
    QVERIFY2(screen.summary().contains(QStringLiteral("Line 5: Client Name is mandatory")),
             qPrintable(screen.summary()));
    QVERIFY(screen.summary().contains(QStringLiteral("Line 7: same company and client name as line 2 of the file")));
    // Five rows less two refused leaves three, and leaving out the one duplicate gives 2 to add.
    QVERIFY(screen.summary().contains(QStringLiteral("2 clients to add")));
    // Choosing to keep duplicates is expected to update the summary box at once, without another
    // checkRows, raising the count to 3; the choice is then set back.
    screen.duplicatesBox()->setCurrentIndex(screen.duplicatesBox()->findData(true));
    QVERIFY(screen.findChild<QPlainTextEdit*>(QStringLiteral("txtSummary"))
                ->toPlainText()
                .contains(QStringLiteral("3 clients to add")));
    screen.duplicatesBox()->setCurrentIndex(screen.duplicatesBox()->findData(false));

    // An administrator has the unknown status and city added.
    screen.unknownStatusBox()->setCurrentIndex(screen.unknownStatusBox()->findData(int(core::UnknownEntry::Add)));
    screen.unknownCityBox()->setCurrentIndex(screen.unknownCityBox()->findData(int(core::UnknownEntry::Add)));
    // Checked again with the new choices: Carl's row is now accepted, and only the nameless row
    // stays refused.
    screen.checkRows();
    QCOMPARE(screen.plan().refused.size(), 1u);
    QVERIFY(screen.summary().contains(QStringLiteral("Statuses to add: Hibernating.")));
    QVERIFY(screen.summary().contains(QStringLiteral("Cities to add: Nowhereville (India).")));

    ui::MessageBox::clearShown();
    // Ann, Bob and Carl are added; the capitalised repeat is left out because duplicates are not
    // kept.
    const core::ImportOutcome outcome = screen.importClients();
    QCOMPARE(outcome.added, 3);
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("3 of 3 clients were added."));
    // Nothing was stored twice, so there is no pair to merge and the merge button stays hidden.
    QVERIFY(screen.pairsToMerge().empty());
    QVERIFY(!screen.cmdMerge()->isVisibleTo(&screen));
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 3);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from Status where Status = 'Hibernating'")), 1);
    data::RecordSet ann = m_db->query(QStringLiteral("select Comments, Phone, City from ClientDetails where Email = ?"),
                                      {QStringLiteral("ann@acme.test")});
    // The phone is stored exactly as written in the file.
    QCOMPARE(ann.text(QStringLiteral("Phone")), QStringLiteral("+91 80 5550 1001"));
    // count reads a single value here, Delhi's CityID, to compare with the City stored for Ann.
    QCOMPARE(ann.field(QStringLiteral("City")).toLongLong(),
             m_db->count(QStringLiteral("select CityID from City where CityName = 'Delhi'")));
    // The header comes from the current user and the fixed clock, and the note's line break is
    // kept as CRLF.
    QCOMPARE(ann.text(QStringLiteral("Comments")),
             QStringLiteral("CLIENT ADDED BY :importer\r\nDATE :04 Jan 2027     TIME : 9:30:00 AM\r\n"
                            "Follow Up date:     Follow Up Time : \r\nMet at the fair;\r\nwants a demo\r\n\r\n"));

    // The same file again: every client it would add is already stored.
    QVERIFY(screen.openFile(path));
    // The same file opened again: the four rows that are not refused, the three now stored and
    // Ann's repeat, all match stored clients.
    screen.checkRows();
    QCOMPARE(screen.plan().duplicates, static_cast<int>(screen.plan().clients.size()));
    QCOMPARE(screen.plan().clients.size(), 4u);
}

void ImportWritingTest::duplicatesStoredAnywayCanBeMergedFromTheList()
{
    const qint64 ann = m_db->addClient(QStringLiteral("Ann Smith"), QStringLiteral("Acme"));
    m_db->execute(QStringLiteral("update ClientDetails set Email = 'ann@acme.test' where ClientID = ?"), {ann});
    const QString path = writeFile(m_db->folder(), QStringLiteral("leads.csv"),
                                   "Name;Company;E-mail\r\n"
                                   "A. Smith;Acme Ltd;ANN@acme.test\r\n"   // line 2: the stored client
                                   "Bob Jones;Bee;bob@bee.test\r\n"        // line 3
                                   "Robert Jones;Bee Ltd;bob@bee.test\r\n" // line 4: line 3
                                   "Carl Diaz;Cee;\r\n");
    clients::frmImport screen(false);
    QVERIFY(!screen.cmdMerge()->isVisibleTo(&screen));
    QVERIFY(screen.openFile(path));
    screen.checkRows();
    // Keeping duplicates stores all four rows, and the two likely repeats become pairs to merge.
    screen.duplicatesBox()->setCurrentIndex(screen.duplicatesBox()->findData(true));
    ui::MessageBox::clearShown();
    const core::ImportOutcome outcome = screen.importClients();
    QCOMPARE(outcome.added, 4);
    QCOMPARE(outcome.clientIds.size(), 4u);
    QVERIFY2(ui::MessageBox::lastText().contains(QStringLiteral("2 of them likely repeat")),
             qPrintable(ui::MessageBox::lastText()));
    const qint64 aSmith = outcome.clientIds[0];
    const qint64 bob = outcome.clientIds[1];
    const qint64 robert = outcome.clientIds[2];
    QListWidget* list = screen.pairList();
    QVERIFY(list->isVisibleTo(&screen));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(),
             QStringLiteral("Line 2 (client %1, A. Smith): same e-mail as client %2").arg(aSmith).arg(ann));
    QCOMPARE(
        list->item(1)->text(),
        QStringLiteral("Line 4 (client %1, Robert Jones): same e-mail as line 3 (client %2)").arg(robert).arg(bob));
    // The first pair starts selected, so the merge button acts on it.
    QCOMPARE(list->currentRow(), 0);

    // The client stored before on the left, kept unless the user says otherwise.
    screen.cmdMerge()->click();
    // A QPointer becomes null once the view is deleted, which lets the test see it go.
    QPointer<clients::frmMerge> view = screen.findChild<clients::frmMerge*>();
    QVERIFY(view);
    QCOMPARE(view->valueButton(QStringLiteral("ClientName"), 0)->text(), QStringLiteral("Ann Smith"));
    QCOMPARE(view->valueButton(QStringLiteral("ClientName"), 1)->text(), QStringLiteral("A. Smith"));
    QCOMPARE(view->keptSide(), 0);
    view->cmdMerge()->click();
    // Keeping side 0 deletes the imported A. Smith row and records it in DeletedClients.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientID = ?"), {aSmith}), 0);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from DeletedClients where ClientID = ?"), {aSmith}), 1);
    // The merged pair leaves the list and the selection moves to the pair that remains.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentRow(), 0);
    // The view is expected to go through a deferred delete, so those posted events are run before
    // checking that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!view);

    // Keeping the later line this time; the list is then empty and goes.
    screen.cmdMerge()->click();
    view = screen.findChild<clients::frmMerge*>();
    QVERIFY(view);
    QCOMPARE(view->valueButton(QStringLiteral("ClientName"), 0)->text(), QStringLiteral("Bob Jones"));
    // Side 1 is Robert on the later line, so Bob's row is the one removed.
    view->keepClient(1);
    view->cmdMerge()->click();
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientID in (?, ?)"), {bob, robert}),
             1);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails where ClientID = ?"), {robert}), 1);
    QVERIFY(screen.pairsToMerge().empty());
    QVERIFY(!list->isVisibleTo(&screen));
    QVERIFY(!screen.cmdMerge()->isVisibleTo(&screen));
}

void ImportWritingTest::summaryLeavesOutWhatDidNotHappen()
{
    // Blank rows, as a spreadsheet writes them, are neither read, refused nor listed.
    const QString path = writeFile(m_db->folder(), QStringLiteral("blank.csv"),
                                   "Name,Company,Phone\r\nAnn,Acme,1\r\n,,\r\nBob,Bee,\r\n");
    clients::frmImport screen(false);
    QVERIFY(screen.openFile(path));
    screen.checkRows();
    const QString summary = screen.summary();
    // Two rows read shows the blank row was not counted; sections with nothing in them are left
    // out entirely.
    QVERIFY2(summary.startsWith(QStringLiteral("2 rows read, 2 clients to add.\n0 rows refused.\n0 likely duplicates")),
             qPrintable(summary));
    QVERIFY2(!summary.contains(QStringLiteral("Likely duplicates:")), qPrintable(summary));
    QVERIFY2(!summary.contains(QStringLiteral("Refused rows:")), qPrintable(summary));
}

void ImportWritingTest::screenImportsTheChosenSheetOfAWorkbook()
{
    const QString path = m_db->folder() + QStringLiteral("/leads.xlsx");
    // The first sheet, Notes, holds only a header, and the second, Leads, holds one client.
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* notes = workbook_add_worksheet(workbook, "Notes");
    worksheet_write_string(notes, 0, 0, "Name", nullptr);
    lxw_worksheet* leads = workbook_add_worksheet(workbook, "Leads");
    const char* header[] = {"Name", "Company", "Phone", "Comments"};
    for (lxw_col_t column = 0; column < 4; ++column)
        worksheet_write_string(leads, 0, column, header[column], nullptr);
    worksheet_write_string(leads, 1, 0, "Ann Smith", nullptr);
    worksheet_write_string(leads, 1, 1, "Acme", nullptr);
    // The phone is stored as a number cell, so the import must turn it into the plain digits
    // expected below.
    worksheet_write_number(leads, 1, 2, 9876543210, nullptr);
    worksheet_write_string(leads, 1, 3, "Met at the fair\nwants a demo", nullptr);
    // Closing the workbook is what writes the file.
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);

    clients::frmImport screen(false);
    ui::MessageBox::clearShown();
    // The first sheet is read first; it has nothing to import, another sheet has.
    QVERIFY(!screen.openFile(path));
    QCOMPARE(ui::MessageBox::lastText(), QStringLiteral("The sheet Notes has a header row but no clients below it."));
    QCOMPARE(screen.sheetBox()->count(), 2);
    QVERIFY(screen.sheetBox()->isEnabled());
    QVERIFY(!screen.encodingBox()->isEnabled());
    // Choosing Leads reloads the preview without another openFile.
    screen.sheetBox()->setCurrentIndex(1);
    QCOMPARE(screen.preview()->rowCount(), 1);
    QCOMPARE(screen.fieldBox(core::ImportField::Phone)->currentText(), QStringLiteral("Phone"));

    screen.checkRows();
    QCOMPARE(screen.importClients().added, 1);
    data::RecordSet ann = m_db->query(QStringLiteral("select Phone, Comments from ClientDetails where ClientName = ?"),
                                      {QStringLiteral("Ann Smith")});
    QCOMPARE(ann.text(QStringLiteral("Phone")), QStringLiteral("9876543210"));
    // The cell's LF line break ends up as CRLF in Comments.
    QVERIFY2(
        ann.text(QStringLiteral("Comments")).endsWith(QStringLiteral("\r\nMet at the fair\r\nwants a demo\r\n\r\n")),
        qPrintable(ann.text(QStringLiteral("Comments"))));

    // A text file chosen next is read as text again.
    const QString csv = writeFile(m_db->folder(), QStringLiteral("after.csv"), "Name,Company\nBob,Bee\n");
    // A CSV opened after a workbook turns sheet choice off and encoding back on.
    QVERIFY(screen.openFile(csv));
    QVERIFY(!screen.sheetBox()->isEnabled());
    QVERIFY(screen.encodingBox()->isEnabled());
    QCOMPARE(screen.preview()->rowCount(), 1);
}

// Another desk holds the write lock for a second, so the batch waits for it: the
// window goes on painting and firing its timers meanwhile.
void ImportWritingTest::windowAnswersWhileABatchWaits()
{
    const QString path =
        writeFile(m_db->folder(), QStringLiteral("leads.csv"), "Name;Company\r\nAnn;Acme\r\nBob;Bee\r\nCarl;Cee\r\n");
    clients::frmImport screen(true);
    QVERIFY(screen.openFile(path));
    screen.checkRows();
    QCOMPARE(screen.plan().clients.size(), 3u);

    // The 20 ms timer records the longest gap between its firings, which stays short only if
    // events are handled while importClients waits.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer window;
    connect(&window, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    std::unique_ptr<HeldWriteLock> fileLock;
    QSqlDatabase otherDesk;
    // On PostgreSQL a second connection locks the table inside a transaction, and a single-shot
    // timer commits after a second; otherwise HeldWriteLock holds the database file's write lock
    // for a second.
    if (TestDatabase::onPostgreSql()) {
        // Released from the window's thread, which must therefore keep running.
        otherDesk = m_db->separateConnection(QStringLiteral("other-desk"));
        QSqlQuery lock(otherDesk);
        QVERIFY(otherDesk.transaction());
        QVERIFY(lock.exec(QStringLiteral("lock table ClientDetails in exclusive mode")));
        QTimer::singleShot(1000, [&otherDesk] { otherDesk.commit(); });
    } else {
        fileLock = std::make_unique<HeldWriteLock>(m_db->databaseFile(), std::chrono::milliseconds(1000));
    }
    clock.start();
    window.start(20);
    const core::ImportOutcome outcome = screen.importClients();
    const qint64 waited = clock.elapsed();
    window.stop();
    // The lock and the second connection are released before the checks, so an early return from a
    // failed check leaves neither held.
    fileLock.reset();
    if (otherDesk.isValid()) {
        otherDesk.close();
        // The handle is cleared first because removeDatabase expects no live copy of the
        // connection.
        otherDesk = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other-desk"));
    }
    QCOMPARE(outcome.added, 3);
    // At least 900 ms shows the batch really waited for the lock, and gaps under 300 ms show the
    // window kept answering meanwhile.
    QVERIFY2(waited >= 900, qPrintable(QString::number(waited)));
    QVERIFY2(longestGap < 300, qPrintable(QString::number(longestGap)));
}

void ImportWritingTest::screenRefusesFilesItCannotRead_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: the file does not exist
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << "cannot be read";
    // Sixteen bytes with NUL characters in them, which the screen is expected to refuse.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << "NUL bytes";
    QTest::newRow("header only") << QByteArray("Name,Company\n") << "header line but no clients";
}

void ImportWritingTest::screenRefusesFilesItCannotRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = bytes.isEmpty() ? m_db->folder() + QStringLiteral("/gone.csv")
                                         : writeFile(m_db->folder(), QStringLiteral("bad.csv"), bytes);
    clients::frmImport screen(false);
    ui::MessageBox::clearShown();
    QVERIFY(!screen.openFile(path));
    QVERIFY2(ui::MessageBox::lastText().contains(message), qPrintable(ui::MessageBox::lastText()));
    // Checking after a failed open must give an empty plan, and nothing is written.
    screen.checkRows();
    QVERIFY(screen.plan().clients.empty());
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from ClientDetails")), 0);
}

// QTEST_MAIN supplies main and the application object the widgets need.
QTEST_MAIN(ImportWritingTest)
#include "test_import_writing.moc"
