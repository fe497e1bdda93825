/*
 * Shows a spreadsheet file and imports its rows as clients. openFile reads every byte and decides
 * whether the file is a workbook or text. reparse then turns the bytes into m_table, using the
 * chosen sheet, or the chosen encoding and separator, and refills the preview and the column
 * boxes. Check Rows loads the lookups and stored clients and builds m_plan; Import adds any new
 * statuses and cities, plans again, and writes the rows in cancellable batches. Likely duplicates
 * that get stored go into m_pairs, to be merged through frmMerge. While m_filling is set, combo
 * signals neither reparse nor drop the plan; otherwise any change to the mapping or options drops
 * the plan, so Import always follows a fresh check.
 */
#include "clients/frmImport.h"

#include "clients/frmMerge.h"
#include "core/Clock.h"
#include "core/ImportSources.h"
#include "core/ImportWorkbook.h"
#include "data/accounts/CurrentUser.h"
#include "data/engine/DbError.h"
#include "ui/AccessKeys.h"
#include "ui/Failures.h"
#include "ui/LongWork.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace clients {
namespace {

// The preview table shows at most this many parsed rows; the check and the import always use every
// row of m_table.
const int kPreviewRows = 10;
// The summary lists this many refused rows and duplicates; the counts cover them all.
const int kListedRows = 500;

// One letter per field, none shared with another control of the window: the
// captions use 22 different letters between them, one for each control but Close,
// which Escape presses, and the merge button, whose caption brings a 23rd.
constexpr char kFieldKeys[core::kImportFieldCount] = {'n', 'm', 'd', 'e', 'p', 't', 'z', 'c', 's', 'y', 'u', 'f', 'o'};

// The caption carries the access key, and setBuddy makes that key move focus to the buddy control
// rather than to the label.
QLabel* buddyLabel(const QString& caption, QChar key, QWidget* buddy)
{
    auto* label = new QLabel(ui::withAccessKey(caption, key));
    label->setBuddy(buddy);
    return label;
}

QComboBox* namedCombo(const QString& name)
{
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    return combo;
}

// Each item's data is the UnknownEntry value as an int, which chosenOptions casts back. The Add
// choice exists only when mayAdd is true, so users without it can pick only Refuse or UseDefault.
QComboBox* unknownEntryBox(const QString& name, const QString& defaultCaption, bool mayAdd)
{
    QComboBox* combo = namedCombo(name);
    combo->addItem(QStringLiteral("Refuse the row"), int(core::UnknownEntry::Refuse));
    combo->addItem(defaultCaption, int(core::UnknownEntry::UseDefault));
    if (mayAdd)
        combo->addItem(QStringLiteral("Add it to the list"), int(core::UnknownEntry::Add));
    return combo;
}

// The heading and a line for each row that describe gives a text; nothing at all when none does.
template <typename Rows, typename Describe>
void listRows(QStringList& lines, const QString& heading, const Rows& rows, Describe describe)
{
    // Only rows whose describe text is non-empty count toward kListedRows, so rows with nothing to
    // say never use up the limit.
    QStringList listed;
    for (const auto& row : rows) {
        const QString text = describe(row);
        if (text.isEmpty())
            continue;
        // Once 500 rows are listed and a 501st row has a text, an ellipsis takes its place and the
        // loop stops; the counts in the summary still cover every row.
        if (listed.size() == kListedRows) {
            listed << QStringLiteral("  …");
            break;
        }
        listed << QStringLiteral("  Line %1: %2").arg(row.line).arg(text);
    }
    // The empty string puts a blank line between this section and whatever the summary holds
    // before it.
    if (!listed.isEmpty())
        lines << QString() << heading << listed;
}

} // namespace

frmImport::frmImport(bool mayAddEntries, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Import Clients"));
    buildControls(mayAddEntries);
}

void frmImport::buildControls(bool mayAddEntries)
{
    lblFile = new QLabel(QStringLiteral("No file chosen"));
    lblFile->setObjectName(QStringLiteral("lblFile"));
    auto* cmdChoose = new QPushButton(ui::withAccessKey(QStringLiteral("Choose File…"), u'h'));
    cmdChoose->setObjectName(QStringLiteral("cmdChoose"));
    connect(cmdChoose, &QPushButton::clicked, this, &frmImport::chooseFile);

    // The item data is the FileEncoding as an int; guessTextReading finds the guessed one with
    // findData, and parseChosen casts it back.
    cmbEncoding = namedCombo(QStringLiteral("cmbEncoding"));
    for (core::FileEncoding encoding :
         {core::FileEncoding::Utf8, core::FileEncoding::Windows1252, core::FileEncoding::Latin1,
          core::FileEncoding::Utf16LE, core::FileEncoding::Utf16BE})
        cmbEncoding->addItem(core::encodingCaption(encoding), int(encoding));
    cmbSeparator = namedCombo(QStringLiteral("cmbSeparator"));
    // The data is the separator QChar itself, which parseChosen reads back with toChar.
    for (QChar separator : {QChar(u','), QChar(u';'), QChar(u'\t')})
        cmbSeparator->addItem(core::separatorCaption(separator), separator);
    cmbSheet = namedCombo(QStringLiteral("cmbSheet"));
    // The sheet box stays disabled until a workbook is opened, because text files have no sheets.
    cmbSheet->setEnabled(false);
    // A change of encoding, separator or sheet re-reads the whole table from m_bytes. reparse
    // ignores these signals while openFile is setting the boxes itself.
    for (QComboBox* box : {cmbEncoding, cmbSeparator, cmbSheet})
        connect(box, &QComboBox::currentIndexChanged, this, &frmImport::reparse);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(cmdChoose);
    fileRow->addWidget(lblFile, 1);
    fileRow->addWidget(buddyLabel(QStringLiteral("Encoding:"), u'g', cmbEncoding));
    fileRow->addWidget(cmbEncoding);
    fileRow->addWidget(buddyLabel(QStringLiteral("Separator:"), u'a', cmbSeparator));
    fileRow->addWidget(cmbSeparator);
    fileRow->addWidget(buddyLabel(QStringLiteral("Workbook sheet:"), u'b', cmbSheet));
    fileRow->addWidget(cmbSheet);

    tblPreview = new QTableWidget;
    tblPreview->setObjectName(QStringLiteral("tblPreview"));
    tblPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPreview->setMinimumHeight(160);

    auto* mapping = new QGroupBox(QStringLiteral("Columns"));
    auto* mappingGrid = new QGridLayout(mapping);
    // The field boxes fill a grid three fields to a row, each field taking a label column and a
    // box column. For example, field 4 lands in row 1, with its label in column 2 and its box in
    // column 3.
    for (int i = 0; i < core::kImportFieldCount; ++i) {
        const auto field = static_cast<core::ImportField>(i);
        QComboBox* box = namedCombo(QStringLiteral("cmbField%1").arg(i));
        // Any change of column drops the plan, so Import needs a new check.
        connect(box, &QComboBox::currentIndexChanged, this, &frmImport::invalidatePlan);
        m_fieldBoxes[i] = box;
        QLabel* label =
            buddyLabel(core::importFieldCaption(field) + QStringLiteral(":"), QChar::fromLatin1(kFieldKeys[i]), box);
        mappingGrid->addWidget(label, i / 3, (i % 3) * 2);
        mappingGrid->addWidget(box, i / 3, (i % 3) * 2 + 1);
    }

    cmbUnknownStatus =
        unknownEntryBox(QStringLiteral("cmbUnknownStatus"), QStringLiteral("Use the first status"), mayAddEntries);
    cmbUnknownCity =
        unknownEntryBox(QStringLiteral("cmbUnknownCity"), QStringLiteral("Use the default city"), mayAddEntries);
    cmbDuplicates = namedCombo(QStringLiteral("cmbDuplicates"));
    cmbDuplicates->addItem(QStringLiteral("Skip them"), false);
    cmbDuplicates->addItem(QStringLiteral("Add them anyway"), true);
    // The unknown-entry choices change which rows are refused or which entries are added, so they
    // drop the plan as the column boxes do.
    for (QComboBox* box : {cmbUnknownStatus, cmbUnknownCity})
        connect(box, &QComboBox::currentIndexChanged, this, &frmImport::invalidatePlan);
    // Skipping or adding duplicates changes only the counts, not the check.
    connect(cmbDuplicates, &QComboBox::currentIndexChanged, this, [this] {
        // The plan stays valid here; only the summary text is rewritten, since summary() works out
        // the count to add from the duplicates choice.
        if (!m_plan.clients.empty())
            txtSummary->setPlainText(summary());
    });
    auto* options = new QFormLayout;
    options->addRow(buddyLabel(QStringLiteral("Unknown status:"), u'k', cmbUnknownStatus), cmbUnknownStatus);
    options->addRow(buddyLabel(QStringLiteral("Unknown city or country:"), u'w', cmbUnknownCity), cmbUnknownCity);
    options->addRow(buddyLabel(QStringLiteral("Likely duplicates:"), u'l', cmbDuplicates), cmbDuplicates);

    txtSummary = new QPlainTextEdit;
    txtSummary->setObjectName(QStringLiteral("txtSummary"));
    txtSummary->setReadOnly(true);

    cmdCheck = new QPushButton(ui::withAccessKey(QStringLiteral("Check Rows"), u'r'));
    cmdCheck->setObjectName(QStringLiteral("cmdCheck"));
    cmdCheck->setEnabled(false);
    cmdImport = new QPushButton(ui::withAccessKey(QStringLiteral("Import"), u'i'));
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdImport->setEnabled(false);
    auto* cmdClose = new QPushButton(QStringLiteral("Close"));
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    connect(cmdCheck, &QPushButton::clicked, this, &frmImport::checkRows);
    // The lambda discards the outcome that importClients returns; the user learns of it from its
    // message box.
    connect(cmdImport, &QPushButton::clicked, this, [this] { importClients(); });
    // Close rejects the dialog; Escape triggers the same reject on a QDialog.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCheck);
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(tblPreview, 1);
    layout->addWidget(mapping);
    layout->addLayout(options);
    layout->addWidget(txtSummary, 1);
    layout->addLayout(buildPairControls());
    layout->addLayout(buttons);
    // The preview and the summary take the spare height, since they were added with stretch 1.
    resize(900, 700);
}

// Builds the pairs section hidden; it appears only once an import stores likely duplicates.
QLayout* frmImport::buildPairControls()
{
    lblPairs = new QLabel(QStringLiteral("Likely duplicates stored anyway, each with the client it resembles:"));
    lstPairs = new QListWidget;
    lstPairs->setObjectName(QStringLiteral("lstPairs"));
    lstPairs->setAccessibleName(QStringLiteral("Likely duplicates stored anyway"));
    lstPairs->setMaximumHeight(120);
    // Every caption letter of the window but Close's has a control of its own already.
    m_merge = new QPushButton(ui::withAccessKey(QStringLiteral("Review and Merge…"), u'v'));
    m_merge->setObjectName(QStringLiteral("cmdMerge"));
    m_merge->setAccessibleName(QStringLiteral("Review and merge the chosen pair"));
    connect(m_merge, &QPushButton::clicked, this, &frmImport::mergeChosenPair);
    // The merge button is enabled only while a pair is selected; a current row of -1 means no
    // selection.
    connect(lstPairs, &QListWidget::currentRowChanged, this, [this](int row) { m_merge->setEnabled(row >= 0); });
    // Activating an item, by double click or Enter, opens the merge view just as the button does.
    connect(lstPairs, &QListWidget::itemActivated, this, &frmImport::mergeChosenPair);
    auto* pairButtons = new QVBoxLayout;
    pairButtons->addWidget(m_merge);
    pairButtons->addStretch();
    auto* pairRow = new QHBoxLayout;
    pairRow->addWidget(lstPairs, 1);
    pairRow->addLayout(pairButtons);
    auto* pairs = new QVBoxLayout;
    pairs->addWidget(lblPairs);
    pairs->addLayout(pairRow);
    // With m_pairs still empty, this hides the label, the list and the button.
    showPairs(-1);
    return pairs;
}

void frmImport::chooseFile()
{
    // An empty path means the user cancelled, and nothing changes.
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Import Clients"), QString(),
                                     QStringLiteral("Spreadsheets (*.csv *.tsv *.txt *.xlsx);;All files (*)"));
    if (!path.isEmpty())
        openFile(path);
}

// Reads the whole file into memory before deciding anything. On any refusal, m_bytes and the shown
// file stay as they were, so a bad pick leaves the previous file loaded.
bool frmImport::openFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::MessageBox::show(this, QStringLiteral("The file %1 cannot be read.\n\n%2")
                                       .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    QByteArray bytes = file.readAll();
    // readAll can stop short on a read error, so the device error is checked rather than trusting
    // the bytes returned.
    if (file.error() != QFileDevice::NoError) {
        ui::MessageBox::show(this, QStringLiteral("The file %1 could not be read to its end.\n\n%2")
                                       .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    // The choice between workbook and text rests on the bytes, not on the file's extension.
    // workbookSheets runs only for a workbook, and refuseAsText only for text.
    const bool workbook = core::looksLikeWorkbook(bytes);
    const core::WorkbookSheets sheets = workbook ? core::workbookSheets(bytes) : core::WorkbookSheets{};
    const auto refusal = workbook ? std::optional<QString>(sheets.failure) : core::refuseAsText(bytes);
    // A workbook passes when its sheet failure text is empty; a text file passes when refuseAsText
    // gives nothing or an empty text.
    if (refusal && !refusal->isEmpty()) {
        ui::MessageBox::show(this, *refusal);
        return false;
    }
    m_bytes = std::move(bytes);
    m_workbook = workbook;
    lblFile->setText(QFileInfo(path).fileName());
    lblFile->setToolTip(QDir::toNativeSeparators(path));
    // While the sheet, encoding and separator boxes are set, their index signals are muted, so the
    // table is parsed once, at reparse below, rather than once per box.
    m_filling = true;
    if (workbook)
        showSheets(sheets.names);
    else
        guessTextReading();
    m_filling = false;
    reparse();
    // True only when the parse gave a header row. A parse failure has already been shown by
    // reparse.
    return !m_table.header.isEmpty();
}

void frmImport::showSheets(const QStringList& names)
{
    // This fills the sheet box from the workbook's sheet names, in order, and nothing here picks
    // another index.
    cmbSheet->clear();
    cmbSheet->addItems(names);
    cmbSheet->setEnabled(true);
    // A workbook's cells are texts already; encoding and separator belong to text files.
    cmbEncoding->setEnabled(false);
    cmbSeparator->setEnabled(false);
}

void frmImport::guessTextReading()
{
    cmbSheet->clear();
    cmbSheet->setEnabled(false);
    cmbEncoding->setEnabled(true);
    cmbSeparator->setEnabled(true);
    // The separator is guessed from the text decoded with the guessed encoding, so the two guesses
    // go together.
    const core::FileEncoding encoding = core::detectEncoding(m_bytes);
    cmbEncoding->setCurrentIndex(cmbEncoding->findData(int(encoding)));
    cmbSeparator->setCurrentIndex(cmbSeparator->findData(core::detectSeparator(core::decodeText(m_bytes, encoding))));
}

core::ParsedTable frmImport::parseChosen() const
{
    // For a workbook, the sheet is chosen by its index in the box, which follows the order of the
    // names from workbookSheets.
    if (m_workbook)
        return core::readWorkbookSheet(m_bytes, cmbSheet->currentIndex());
    const auto encoding = static_cast<core::FileEncoding>(cmbEncoding->currentData().toInt());
    return core::parseTable(core::decodeText(m_bytes, encoding), cmbSeparator->currentData().toChar());
}

void frmImport::reparse()
{
    // It does nothing before any file is read, and nothing while the boxes are being filled by
    // code.
    if (m_filling || m_bytes.isEmpty())
        return;
    core::ParsedTable parsed = parseChosen();
    // On a parse failure, the table is emptied, so the preview, the column boxes and Check Rows
    // are cleared before the failure is shown.
    m_table = parsed.failure.isEmpty() ? std::move(parsed.table) : core::ImportTable{};
    showPreview();
    // The mapping boxes are refilled with signals muted, then the plan is dropped once by the call
    // below.
    fillMappingBoxes();
    invalidatePlan();
    cmdCheck->setEnabled(!m_table.header.isEmpty());
    if (!parsed.failure.isEmpty())
        ui::MessageBox::show(this, parsed.failure);
}

void frmImport::showPreview()
{
    tblPreview->clear();
    tblPreview->setColumnCount(static_cast<int>(m_table.header.size()));
    tblPreview->setHorizontalHeaderLabels(m_table.header);
    // A table of 3 rows shows 3, and one of 250 rows shows 10.
    const int rows = std::min<int>(kPreviewRows, static_cast<int>(m_table.rows.size()));
    tblPreview->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const core::ImportRow& row = m_table.rows[r];
        // Each row's header is the row's line in the file rather than its position in the table,
        // matching the line numbers in the summary.
        tblPreview->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(row.line)));
        // A short row fills fewer columns, and cells beyond the header's width are not shown. Each
        // cell is cut to 200 characters for display only.
        for (int c = 0; c < std::min<int>(tblPreview->columnCount(), static_cast<int>(row.cells.size())); ++c)
            tblPreview->setItem(r, c, new QTableWidgetItem(row.cells[c].left(200)));
    }
}

void frmImport::fillMappingBoxes()
{
    // The guess combines the header's names with the columns remembered from earlier imports,
    // which importClients saves after each import.
    const core::ColumnMapping guess = core::guessMapping(m_table.header, core::loadRememberedColumns());
    m_filling = true;
    for (int i = 0; i < core::kImportFieldCount; ++i) {
        QComboBox* box = m_fieldBoxes[i];
        box->clear();
        // Every item's data is a column index, or kNoColumn for "(none)", so chosenMapping reads
        // the index whatever the caption says.
        box->addItem(QStringLiteral("(none)"), core::kNoColumn);
        for (int column = 0; column < m_table.header.size(); ++column)
            box->addItem(m_table.header[column].trimmed(), column);
        box->setCurrentIndex(box->findData(guess.column(static_cast<core::ImportField>(i))));
    }
    m_filling = false;
}

core::ColumnMapping frmImport::chosenMapping() const
{
    core::ColumnMapping mapping;
    for (int i = 0; i < core::kImportFieldCount; ++i)
        mapping.setColumn(static_cast<core::ImportField>(i), m_fieldBoxes[i]->currentData().toInt());
    return mapping;
}

core::ImportOptions frmImport::chosenOptions() const
{
    return {static_cast<core::UnknownEntry>(cmbUnknownStatus->currentData().toInt()),
            static_cast<core::UnknownEntry>(cmbUnknownCity->currentData().toInt())};
}

// "Skip them" carries false and "Add them anyway" carries true.
bool frmImport::addDuplicates() const
{
    return cmbDuplicates->currentData().toBool();
}

void frmImport::invalidatePlan()
{
    if (m_filling)
        return;
    // The plan is dropped along with its summary, and Import stays disabled until the next check.
    m_plan = {};
    cmdImport->setEnabled(false);
    txtSummary->clear();
}

// Dereferences m_lookups and m_stored. checkRows loads both before its first call, and
// importClients reaches this only with a plan that checkRows made.
void frmImport::planAgain()
{
    m_plan = core::planImport(m_table, chosenMapping(), *m_lookups, *m_stored, chosenOptions());
}

void frmImport::checkRows()
{
    if (m_table.header.isEmpty())
        return;
    // Lookups and stored clients are loaded afresh on each check, so clients stored since the last
    // check count for duplicates. On failure, the user has been told and the old plan stays
    // cleared.
    const bool loaded = ui::runReportingFailures(this, [this] {
        m_lookups = core::loadImportLookups();
        m_stored = core::loadStoredClients();
    });
    if (!loaded)
        return;
    planAgain();
    txtSummary->setPlainText(summary());
    cmdImport->setEnabled(!m_plan.clients.empty());
}

QString frmImport::summary() const
{
    const auto duplicates = static_cast<qsizetype>(m_plan.duplicates);
    // With 40 planned clients including 5 likely duplicates, skipping gives 35 to add, and adding
    // them anyway gives 40.
    const qsizetype toAdd = static_cast<qsizetype>(m_plan.clients.size()) - (addDuplicates() ? 0 : duplicates);
    QStringList lines;
    lines << QStringLiteral("%1 rows read, %2 clients to add.").arg(m_table.rows.size()).arg(toAdd);
    lines << QStringLiteral("%1 rows refused.").arg(m_plan.refused.size());
    lines << QStringLiteral("%1 likely duplicates (%2).")
                 .arg(duplicates)
                 .arg(addDuplicates() ? QStringLiteral("they will be added") : QStringLiteral("they will be skipped"));
    if (!m_plan.newStatuses.isEmpty())
        lines << QStringLiteral("Statuses to add: %1.").arg(m_plan.newStatuses.join(QStringLiteral(", ")));
    if (!m_plan.newCities.empty()) {
        QStringList cities;
        for (const core::NewCity& city : m_plan.newCities)
            cities << QStringLiteral("%1 (%2)").arg(city.name, m_lookups->countryNames.value(city.countryId));
        lines << QStringLiteral("Cities to add: %1.").arg(cities.join(QStringLiteral(", ")));
    }
    listRows(lines, QStringLiteral("Refused rows:"), m_plan.refused,
             [](const core::RefusedRow& row) { return row.reason; });
    // Only planned clients with a duplicate give a text, so this section lists just the
    // duplicates, and only they count toward the listing limit.
    listRows(lines, QStringLiteral("Likely duplicates:"), m_plan.clients, [](const core::PlannedClient& client) {
        return client.duplicate ? core::describeDuplicate(*client.duplicate) : QString();
    });
    return lines.join(u'\n');
}

core::ImportOutcome frmImport::importClients()
{
    // With no plan, or one without clients, nothing is written and an empty outcome is returned.
    if (m_plan.clients.empty())
        return {};
    // New statuses and cities come first; the rows then find them like any other entry.
    if (!m_plan.newStatuses.isEmpty() || !m_plan.newCities.empty()) {
        // After the new statuses and cities are stored, the lookups are reloaded so that planning
        // again resolves the rows to the new entries instead of planning them as new once more.
        // Any failure stops the import before a row is written.
        const bool added = ui::runReportingFailures(this, [this] {
            core::addNewEntries(m_plan);
            m_lookups = core::loadImportLookups();
        });
        if (!added)
            return {};
        planAgain();
    }
    // All rows of this import share one stamp, with the current user and time.
    const core::LogStamp stamp = core::stampAt(data::CurrentUser().userName, core::Clock::now());
    // When duplicates are to be skipped, clientsToWrite leaves them out here.
    const std::vector<data::NewClient> rows = core::clientsToWrite(m_plan, addDuplicates(), stamp);

    // The batches run off the window's thread, on a connection of their own, so the
    // window answers during a batch too; Cancel stops after the batch under way.
    ui::LongWork work(this, QStringLiteral("Importing clients…"), ui::LongWork::Cancellable);
    const core::ImportOutcome outcome = work.run([&rows](ui::WorkReport& report) {
        // The total is the number of rows to write, and the callback reports how many have been
        // added so far. Returning false once the user has cancelled stops the writing.
        report.setTotal(static_cast<qint64>(rows.size()));
        return core::writeClients(rows, [&report](qint64 added) {
            report.advanceTo(added);
            return !report.cancelled();
        });
    });
    // The mapping is remembered after the writing, whatever its outcome, so the next file with
    // these headers gets the same guess.
    core::saveRememberedColumns(core::rememberMapping(m_table.header, chosenMapping()));
    // The stored duplicates are paired through the ids the writer returned, so only rows that were
    // really stored can become pairs.
    const std::vector<core::ImportedDuplicate> pairs =
        core::pairImportedDuplicates(m_plan, addDuplicates(), outcome.clientIds);
    // Marks where this import's pairs start, so the list selects the first new pair; with no new
    // pairs the selection stays put. For example, with 3 earlier pairs and 2 new ones, the fourth
    // entry is selected.
    const int firstNew = static_cast<int>(m_pairs.size());
    m_pairs.insert(m_pairs.end(), pairs.begin(), pairs.end());
    showPairs(pairs.empty() ? lstPairs->currentRow() : firstNew);
    QString told = core::describeOutcome(outcome, static_cast<qint64>(rows.size()));
    if (!pairs.empty())
        told += QStringLiteral("\n\n%1 of them likely repeat a client stored already or another of the file: they are "
                               "listed with the client each resembles, to be merged.")
                    .arg(pairs.size());
    if (outcome.failure.isEmpty())
        ui::MessageBox::show(this, told);
    else
        ui::MessageBox::error(this, told);
    // What is stored now counts as stored for the next check.
    invalidatePlan();
    return outcome;
}

void frmImport::showPairs(int current)
{
    // The whole list is rebuilt from m_pairs, so entries always match m_pairs index for index.
    lstPairs->clear();
    for (const core::ImportedDuplicate& pair : m_pairs)
        lstPairs->addItem(core::describeImportedDuplicate(pair));
    const bool any = !m_pairs.empty();
    lblPairs->setVisible(any);
    lstPairs->setVisible(any);
    m_merge->setVisible(any);
    // The requested row is clamped into range. With 5 pairs, a request for 7 selects row 4 and a
    // request for -1 selects row 0; with no pairs nothing is selected.
    lstPairs->setCurrentRow(any ? std::clamp(current, 0, lstPairs->count() - 1) : -1);
    m_merge->setEnabled(lstPairs->currentRow() >= 0);
}

void frmImport::mergeChosenPair()
{
    const int row = lstPairs->currentRow();
    // A stale or missing selection does nothing.
    if (row < 0 || row >= static_cast<int>(m_pairs.size()))
        return;
    // The client stored first on the left, kept unless the user says otherwise.
    const core::ImportedDuplicate pair = m_pairs[static_cast<std::size_t>(row)];
    auto* view = new frmMerge(pair.resembledId, pair.newId, this);
    // When loading fails, the user has been told already and the unshown view is deleted.
    if (!view->load()) {
        view->deleteLater();
        return;
    }
    // After a merge, noteMerge updates m_pairs with the kept and removed ids, and the list is
    // rebuilt on the same row, clamped if it shrank.
    connect(view, &frmMerge::merged, this, [this, row](qint64 keptId, qint64 removedId) {
        core::noteMerge(m_pairs, keptId, removedId);
        showPairs(row);
    });
    ui::Screens::runModal(view);
}

} // namespace clients
