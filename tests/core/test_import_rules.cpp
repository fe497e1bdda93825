/*
 * Checks each stage of importing clients. refuseAsText, detectEncoding, decodeText,
 * detectSeparator and parseTable turn file bytes into an ImportTable whose rows keep their file
 * line. guessMapping ties captions to fields, helped by rememberMapping's record of earlier
 * choices. planImport checks every row against ImportLookups and a DuplicateIndex of stored
 * clients, and clientsToWrite builds the rows to insert. Further tests pair imported duplicates
 * with what they resemble, update those pairs after a merge, read number cells as a sheet shows
 * them, and read a workbook written here with libxlsxwriter.
 */
#include "core/DuplicateRules.h"
#include "core/ImportFile.h"
#include "core/ImportMapping.h"
#include "core/ImportPlan.h"
#include "core/ImportWorkbook.h"
#include "core/ImportedDuplicates.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <xlsxwriter.h>

using namespace core;

// Registered so these enums can serve as QTest data columns.
Q_DECLARE_METATYPE(core::FileEncoding)
Q_DECLARE_METATYPE(core::UnknownEntry)

namespace {

// Rows as "line|cell|cell", so a table row can say where each record starts.
QStringList describeRows(const ImportTable& table)
{
    QStringList rows;
    for (const ImportRow& row : table.rows)
        rows << QString::number(row.line) + u'|' + row.cells.join(u'|');
    return rows;
}

ParsedTable readBytes(const QByteArray& bytes)
{
    // The same chain as a text-file import: the encoding is guessed from the bytes, then the
    // separator from the decoded text.
    const QString text = decodeText(bytes, detectEncoding(bytes));
    return parseTable(text, detectSeparator(text));
}

// Two countries sharing a city name, and the statuses of a small database.
ImportLookups sampleLookups()
{
    ImportLookups lookups;
    // Keys go through lookupKey, so lookups ignore the file's letter case, as the rowChecks cases
    // show.
    lookups.statuses = {{lookupKey(QStringLiteral("Prospect")), 1}, {lookupKey(QStringLiteral("Demo Given")), 3}};
    lookups.countries = {{lookupKey(QStringLiteral("India")), 1}, {lookupKey(QStringLiteral("USA")), 2}};
    lookups.cities.insert(lookupKey(QStringLiteral("Bangalore")), {20, 1});
    lookups.cities.insert(lookupKey(QStringLiteral("Delhi")), {21, 1});
    // Springfield is added twice and both entries stay: city 30 in country 2 and city 31 in
    // country 1.
    lookups.cities.insert(lookupKey(QStringLiteral("Springfield")), {30, 2});
    lookups.cities.insert(lookupKey(QStringLiteral("Springfield")), {31, 1});
    // What a row without a status or city gets, and what UseDefault gives for an unknown entry.
    lookups.defaultStatusId = 1;
    lookups.defaultCityId = 20;
    return lookups;
}

// Eight captions whose order the cells of every planned row follow.
const QStringList kHeader{QStringLiteral("Client Name"), QStringLiteral("Company"),     QStringLiteral("Email"),
                          QStringLiteral("Phone"),       QStringLiteral("Status"),      QStringLiteral("City"),
                          QStringLiteral("Country"),     QStringLiteral("Follow up on")};

ImportPlan planRows(const QList<QStringList>& rows, const ImportOptions& options = {},
                    const DuplicateIndex& stored = {})
{
    ImportTable table{kHeader, {}};
    int line = 2;
    for (const QStringList& cells : rows)
        table.rows.push_back({line++, cells});
    // No remembered columns, so the mapping comes from the captions alone.
    return planImport(table, guessMapping(kHeader, {}), sampleLookups(), stored, options);
}

} // namespace

class ImportRulesTest : public QObject {
    Q_OBJECT
private slots:
    void readsTrickyFiles_data();
    void readsTrickyFiles();
    void refusesFilesThatCannotBeImported_data();
    void refusesFilesThatCannotBeImported();
    void encodingCanBeChangedByTheUser();
    void mappingGuessesUsualAndExportedHeaders();
    void mappingRemembersTheUsersChoices();
    void duplicateRules_data();
    void duplicateRules();
    void duplicateIndexNamesTheFirstOwner();
    void rowChecks_data();
    void rowChecks();
    void duplicatesAgainstStoredAndEarlierRows();
    void storedDuplicatesArePairedWithWhatTheyResemble_data();
    void storedDuplicatesArePairedWithWhatTheyResemble();
    void mergingAPairUpdatesTheOthers_data();
    void mergingAPairUpdatesTheOthers();
    void newStatusesAndCitiesAreListedOnce();
    void writtenRowsCarryTheClientAddedBlock();
    void commentLineBreaksAreStoredAsCrLf();
    void numberCellsReadAsTheSheetShowsThem_data();
    void numberCellsReadAsTheSheetShowsThem();
    void workbookSheetsReadAsTables();
    void damagedWorkbookIsRefused();
};

void ImportRulesTest::readsTrickyFiles_data()
{
    // Each row gives the raw bytes, the encoding and separator that must be detected, and the
    // header and rows the parse must produce.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FileEncoding>("encoding");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("rows");

    const QStringList nameCompany{QStringLiteral("name"), QStringLiteral("company")};
    QTest::newRow("quoted line break keeps the record's first line")
        << QByteArray("name,company\n\"Ann\nSmith\",Acme\nBob,\"Bee, Ltd\"\n") << FileEncoding::Utf8 << ","
        << nameCompany << QStringList{"2|Ann\nSmith|Acme", "4|Bob|Bee, Ltd"};
    // The UTF-8 byte order mark is dropped from the first caption, and CR LF ends lines just as LF
    // does.
    QTest::newRow("byte order mark and CR LF")
        << QByteArray("\xEF\xBB\xBFname,company\r\n\xC3\x89mile,Caf\xC3\xA9\r\n") << FileEncoding::Utf8 << ","
        << nameCompany << QStringList{QStringLiteral("2|Émile|Café")};
    // Bytes that are not valid UTF-8 are read as Windows-1252, and the separator is the semicolon
    // even though a cell holds a comma.
    QTest::newRow("Latin-1 with semicolons")
        << QByteArray("name;company\n\xC9mile;Caf\xE9, Paris\n") << FileEncoding::Windows1252 << ";" << nameCompany
        << QStringList{QStringLiteral("2|Émile|Café, Paris")};
    // Bytes 0x80 to 0x9F are control characters in Latin-1 but punctuation and the euro sign in
    // Windows-1252.
    QTest::newRow("Windows code page punctuation")
        << QByteArray("name;company\n\x93Max\x94;\x80uro AG\n") << FileEncoding::Windows1252 << ";" << nameCompany
        << QStringList{QStringLiteral("2|“Max”|€uro AG")};
    // Blanks around a cell are trimmed; blanks inside it are kept.
    QTest::newRow("tab separated keeps inner blanks")
        << QByteArray("name\tcompany\nAnn Smith\t Acme Ltd \n") << FileEncoding::Utf8 << "\t" << nameCompany
        << QStringList{"2|Ann Smith|Acme Ltd"};
    QTest::newRow("doubled quotes and blank lines")
        << QByteArray("name,company\n\n\"Say \"\"hi\"\"\",Acme\n\n\nBob,Bee\n") << FileEncoding::Utf8 << ","
        << nameCompany << QStringList{"3|Say \"hi\"|Acme", "6|Bob|Bee"};
    // Each row keeps as many cells as it has; the count is checked against the header later, in
    // planImport.
    QTest::newRow("ragged rows keep their own cells")
        << QByteArray("name,company,phone\nAnn,Acme\nBob,Bee,1,2\n") << FileEncoding::Utf8 << ","
        << QStringList{"name", "company", "phone"} << QStringList{"2|Ann|Acme", "3|Bob|Bee|1|2"};
    // A spreadsheet program's "Unicode text": UTF-16 with its byte order mark, tabs, CR LF.
    const QString unicodeText = QStringLiteral("name\tcompany\r\n\u00C9mile\tCaf\u00E9 \u20AC\r\n");
    // Each character is written as two bytes after its byte order mark: low byte first for little
    // endian, high byte first for big endian.
    QByteArray littleEndian("\xFF\xFE");
    QByteArray bigEndian("\xFE\xFF");
    for (QChar c : unicodeText) {
        littleEndian.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        bigEndian.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("UTF-16 little endian with tabs") << littleEndian << FileEncoding::Utf16LE << "\t" << nameCompany
                                                    << QStringList{QStringLiteral("2|Émile|Café €")};
    QTest::newRow("UTF-16 big endian with tabs")
        << bigEndian << FileEncoding::Utf16BE << "\t" << nameCompany << QStringList{QStringLiteral("2|Émile|Café €")};
    QTest::newRow("blank spreadsheet rows are skipped")
        << QByteArray(",,\nname,company,phone\n,,\nAnn,Acme,1\n , ,\t\n\"\",,\n") << FileEncoding::Utf8 << ","
        << QStringList{"name", "company", "phone"} << QStringList{"4|Ann|Acme|1"};
    // The final record needs no line end.
    QTest::newRow("last line without line end") << QByteArray("name,company\nAnn,Acme") << FileEncoding::Utf8 << ","
                                                << nameCompany << QStringList{"2|Ann|Acme"};
}

void ImportRulesTest::readsTrickyFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(FileEncoding, encoding);
    QFETCH(QString, separator);
    QFETCH(QStringList, header);
    QFETCH(QStringList, rows);

    // Readable text passes the refusal check before detection starts.
    QCOMPARE(refuseAsText(bytes), std::nullopt);
    QCOMPARE(detectEncoding(bytes), encoding);
    const QString text = decodeText(bytes, encoding);
    // The separator column holds a one-character string, so its first character is compared.
    QCOMPARE(detectSeparator(text), separator.at(0));
    const ParsedTable parsed = parseTable(text, separator.at(0));
    QCOMPARE(parsed.failure, QString());
    QCOMPARE(parsed.table.header, header);
    QCOMPARE(describeRows(parsed.table), rows);
}

void ImportRulesTest::refusesFilesThatCannotBeImported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    // A file counts as empty once a byte order mark and blank lines are set aside.
    QTest::newRow("empty") << QByteArray() << "The file is empty.";
    QTest::newRow("only a byte order mark") << QByteArray("\xEF\xBB\xBF") << "The file is empty.";
    QTest::newRow("only blank lines") << QByteArray("\n\r\n\n") << "The file is empty.";
    // Any NUL byte refuses a file as text, whether binary data or UTF-16 without a byte order
    // mark.
    QTest::newRow("a spreadsheet's binary file") << QByteArray("PK\x03\x04\x14\0\0\0", 8) << "NUL bytes";
    QTest::newRow("UTF-16 without a byte order mark") << QByteArray("n\0a\0m\0e\0", 8) << "NUL bytes";
    // A UTF-16 byte order mark with nothing after it counts as empty rather than being refused for
    // NUL bytes.
    QTest::newRow("only a UTF-16 byte order mark") << QByteArray("\xFF\xFE") << "The file is empty.";
    // A header with no rows gives no clients to import.
    QTest::newRow("header only") << QByteArray("name,company\r\n") << "header line but no clients";
    QTest::newRow("quote never closed") << QByteArray("name,company\nAnn,Acme\nBob,\"Bee\nCarl,Co\n")
                                        << "starts on line 3 is never closed";
}

void ImportRulesTest::refusesFilesThatCannotBeImported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Either stage may refuse, refuseAsText first and then parsing, so each row's message is
    // checked wherever it comes from.
    QString failure = refuseAsText(bytes).value_or(QString());
    if (failure.isEmpty())
        failure = readBytes(bytes).failure;
    QVERIFY2(failure.contains(message), qPrintable(failure));
}

void ImportRulesTest::encodingCanBeChangedByTheUser()
{
    // Valid UTF-8 is taken as such, yet the user may know better.
    const QByteArray bytes("name\nCaf\xC3\xA9\n");
    QCOMPARE(detectEncoding(bytes), FileEncoding::Utf8);
    QCOMPARE(decodeText(bytes, FileEncoding::Utf8), QStringLiteral("name\nCafé\n"));
    // Latin-1 reads each byte as its own character, so the two bytes of é become two characters.
    QCOMPARE(decodeText(bytes, FileEncoding::Latin1), QStringLiteral("name\nCafÃ©\n"));
    QCOMPARE(decodeText(QByteArray("\x80"), FileEncoding::Latin1), QString(QChar(0x80)));
    // 0x80 stays a control character in Latin-1 but is the euro sign in Windows-1252.
    QCOMPARE(decodeText(QByteArray("\x80"), FileEncoding::Windows1252), QStringLiteral("€"));
}

void ImportRulesTest::mappingGuessesUsualAndExportedHeaders()
{
    // The results export's captions, blanks and all, then the names people type.
    const QStringList exported{
        "Sl",           "ID",        "Client Name", "Company", "Status", "Follow up on", "Last Modified On",
        " Designation", " Email id", "Phone",       "City",    "Country"};
    // With nothing remembered, the guess uses caption names only.
    const ColumnMapping fromExport = guessMapping(exported, {});
    // Columns count from 0; Sl and ID map to no field, and the leading blanks of Designation and
    // Email id do not stop a match.
    QCOMPARE(fromExport.column(ImportField::ClientName), 2);
    QCOMPARE(fromExport.column(ImportField::Company), 3);
    QCOMPARE(fromExport.column(ImportField::Status), 4);
    QCOMPARE(fromExport.column(ImportField::FollowUpOn), 5);
    QCOMPARE(fromExport.column(ImportField::Designation), 7);
    QCOMPARE(fromExport.column(ImportField::Email), 8);
    QCOMPARE(fromExport.column(ImportField::Phone), 9);
    QCOMPARE(fromExport.column(ImportField::City), 10);
    QCOMPARE(fromExport.column(ImportField::Country), 11);
    // No caption names comments, so that field has no column.
    QCOMPARE(fromExport.column(ImportField::Comments), kNoColumn);

    // Common variants: Mobile for phone, Notes for comments, Town for city.
    const QStringList typed{"Name", "Company Name", "E-Mail", "Mobile", "Notes", "Town"};
    const ColumnMapping fromTyped = guessMapping(typed, {});
    QCOMPARE(fromTyped.column(ImportField::ClientName), 0);
    QCOMPARE(fromTyped.column(ImportField::Company), 1);
    QCOMPARE(fromTyped.column(ImportField::Email), 2);
    QCOMPARE(fromTyped.column(ImportField::Phone), 3);
    QCOMPARE(fromTyped.column(ImportField::Comments), 4);
    QCOMPARE(fromTyped.column(ImportField::City), 5);
}

void ImportRulesTest::mappingRemembersTheUsersChoices()
{
    const QStringList header{"Contact", "Firm", "Notes", "Mail"};
    // The guess finds the client name under Contact; the user then picks Firm for the company and
    // leaves the notes out.
    ColumnMapping chosen = guessMapping(header, {});
    QCOMPARE(chosen.column(ImportField::ClientName), 0);
    chosen.setColumn(ImportField::Company, 1);
    chosen.setColumn(ImportField::Comments, kNoColumn); // the user left the notes out
    // Records the user's choices against the captions they were made on.
    const RememberedColumns remembered = rememberMapping(header, chosen);

    // A later file with the same names in another order and letter case.
    const QStringList later{"MAIL", "notes", "firm", "contact"};
    const ColumnMapping again = guessMapping(later, remembered);
    // Columns follow the caption names, whatever their new order or letter case.
    QCOMPARE(again.column(ImportField::ClientName), 3);
    QCOMPARE(again.column(ImportField::Company), 2);
    QCOMPARE(again.column(ImportField::Email), 0);
    // The field the user left out stays out, although a Notes caption alone is guessed as comments
    // in mappingGuessesUsualAndExportedHeaders.
    QCOMPARE(again.column(ImportField::Comments), kNoColumn);
}

void ImportRulesTest::duplicateRules_data()
{
    QTest::addColumn<QStringList>("first"); // name, company, e-mail, phone
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<int>("rule"); // -1: not duplicates

    // The two rows share only an e-mail, which matches once trimmed and compared without case.
    QTest::newRow("e-mail ignoring case and blanks around")
        << QStringList{"Ann", "Acme", "Ann@Acme.com", ""} << QStringList{"Bob", "Bee", " ann@acme.COM ", ""}
        << int(DuplicateRule::Email);
    // Only digits count, and both phones give 91805550101.
    QTest::newRow("phone digits whatever the punctuation")
        << QStringList{"Ann", "Acme", "", "+91 (80) 555-0101"} << QStringList{"Bob", "Bee", "", "9180 5550101"}
        << int(DuplicateRule::Phone);
    // Blanks inside values are ignored as well, so a name with a blank matches the same name
    // without one.
    QTest::newRow("company and name ignoring case and blanks")
        << QStringList{"Ann Smith", "Acme Ltd", "", ""} << QStringList{"annsmith", " ACME  LTD", "", ""}
        << int(DuplicateRule::CompanyAndName);
    // A name alone is not enough; it must come with the same company.
    QTest::newRow("same name at another company")
        << QStringList{"Ann Smith", "Acme", "", ""} << QStringList{"Ann Smith", "Bee", "", ""} << -1;
    // An empty or blank e-mail is not a key.
    QTest::newRow("empty e-mails are not shared")
        << QStringList{"Ann", "Acme", "", ""} << QStringList{"Bob", "Bee", "  ", ""} << -1;
    // Each phone has just the digits 12, too few to count as a key.
    QTest::newRow("too few phone digits")
        << QStringList{"Ann", "Acme", "", "ext 12"} << QStringList{"Bob", "Bee", "", "12"} << -1;
    // Case folding covers accented capitals too.
    QTest::newRow("accents fold with case")
        << QStringList{"ÉLODIE", "Café", "", ""} << QStringList{"élodie", "CAFÉ", "", ""}
        << int(DuplicateRule::CompanyAndName);
}

void ImportRulesTest::duplicateRules()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(int, rule);
    const DuplicateKeys a = duplicateKeys(first[0], first[1], first[2], first[3]);
    const DuplicateKeys b = duplicateKeys(second[0], second[1], second[2], second[3]);
    // sharedRule gives the rule the two sets of keys share, or nothing.
    const auto shared = sharedRule(a, b);
    QCOMPARE(shared ? int(*shared) : -1, rule);
    // The order of the pair does not matter.
    QCOMPARE(sharedRule(b, a), shared);

    // An index holding the first keys under owner 7 must agree with sharedRule.
    DuplicateIndex index;
    index.add(a, 7);
    const auto match = index.find(b);
    QCOMPARE(match ? int(match->rule) : -1, rule);
    if (match)
        QCOMPARE(match->owner, 7);
}

void ImportRulesTest::duplicateIndexNamesTheFirstOwner()
{
    DuplicateIndex index;
    index.add(duplicateKeys("Ann", "Acme", "a@x.com", ""), 10);
    // The same keys again under another owner; the first owner is still the one found.
    index.add(duplicateKeys("Ann", "Acme", "a@x.com", ""), 11);
    QCOMPARE(index.find(duplicateKeys("Zed", "Zoo", "A@X.com", ""))->owner, 10);
    // Keys with nothing in common find nothing.
    QCOMPARE(index.find(duplicateKeys("Zed", "Zoo", "z@x.com", "")), std::nullopt);
}

void ImportRulesTest::rowChecks_data()
{
    QTest::addColumn<QStringList>("cells"); // as kHeader
    QTest::addColumn<UnknownEntry>("unknown");
    QTest::addColumn<QString>("refusal"); // part of the reason, empty when accepted
    QTest::addColumn<int>("statusId");    // 0: a new status
    QTest::addColumn<int>("cityId");      // 0: a new city

    // Name and company are always given, so only status, city and country decide these rows.
    const auto row = [](const QString& status, const QString& city, const QString& country) {
        return QStringList{"Ann", "Acme", "", "", status, city, country, ""};
    };
    // Entries match in any letter case: demo given is status 3, and DELHI is city 21.
    QTest::newRow("known entries in any letter case")
        << row("demo given", "DELHI", "india") << UnknownEntry::Refuse << "" << 3 << 21;
    // With all three empty, the row takes the defaults, status 1 and city 20.
    QTest::newRow("no status, city or country takes the defaults")
        << row("", "", "") << UnknownEntry::Refuse << "" << 1 << 20;
    QTest::newRow("no client name") << QStringList{"", "Acme", "", "", "", "", "", ""} << UnknownEntry::Refuse
                                    << "Client Name is mandatory" << 0 << 0;
    QTest::newRow("no company") << QStringList{"Ann", "", "", "", "", "", "", ""} << UnknownEntry::Refuse
                                << "Company field is mandatory" << 0 << 0;
    QTest::newRow("unknown status refused")
        << row("Lost", "", "") << UnknownEntry::Refuse << "status \"Lost\" is not in the program's list" << 0 << 0;
    QTest::newRow("unknown status to the default") << row("Lost", "", "") << UnknownEntry::UseDefault << "" << 1 << 20;
    // Add marks the status as new with ID 0, while the city still takes the default 20.
    QTest::newRow("unknown status added") << row("Lost", "", "") << UnknownEntry::Add << "" << 0 << 20;
    QTest::newRow("unknown city refused") << row("", "Pune", "India") << UnknownEntry::Refuse
                                          << "city \"Pune\" is not in the program's list for \"India\"" << 0 << 0;
    // A new city needs a known country to be added to; the status takes the default 1.
    QTest::newRow("unknown city added to its country") << row("", "Pune", "India") << UnknownEntry::Add << "" << 1 << 0;
    // With no country there is nothing to add the city to, so even Add refuses the row.
    QTest::newRow("unknown city without a country cannot be added")
        << row("", "Pune", "") << UnknownEntry::Add << "city \"Pune\" is not in the program's list." << 0 << 0;
    QTest::newRow("unknown city to the default") << row("", "Pune", "") << UnknownEntry::UseDefault << "" << 1 << 20;
    QTest::newRow("unknown country refused") << row("", "Paris", "France") << UnknownEntry::Refuse
                                             << "country \"France\" is not in the program's list" << 0 << 0;
    // Springfield exists in both countries, so without a country no city can be chosen.
    QTest::newRow("city named in two countries")
        << row("", "Springfield", "") << UnknownEntry::Refuse << "in several countries" << 0 << 0;
    // USA is country 2, whose Springfield is city 30.
    QTest::newRow("country tells the cities apart")
        << row("", "Springfield", "USA") << UnknownEntry::Refuse << "" << 1 << 30;
    // A country alone cannot pick a city, so the row is refused.
    QTest::newRow("country without a city")
        << row("", "", "USA") << UnknownEntry::Refuse << "No city is given for \"USA\"" << 0 << 0;
    // The cell count must match the header's eight, whether it is short or long.
    QTest::newRow("too few values") << QStringList{"Ann", "Acme"} << UnknownEntry::Refuse
                                    << "The row has 2 values where the header has 8." << 0 << 0;
    QTest::newRow("extra values") << QStringList{"Ann", "Acme", "", "", "", "", "", "", "x"} << UnknownEntry::Refuse
                                  << "The row has 9 values where the header has 8." << 0 << 0;
    // Extra values are accepted when they are all empty, as some programs pad rows.
    QTest::newRow("empty extra values are what some programs write")
        << QStringList{"Ann", "Acme", "", "", "", "", "", "", "", ""} << UnknownEntry::Refuse << "" << 1 << 20;
    // 1 << 20 is 1,048,576 characters, far past the 65535 limit.
    QTest::newRow("a one megabyte value") << QStringList{"Ann", QString(1 << 20, u'x'), "", "", "", "", "", ""}
                                          << UnknownEntry::Refuse << "longer than 65535 characters" << 0 << 0;
    // 31 February does not exist, so the date is refused.
    QTest::newRow("follow-up date not a date")
        << QStringList{"Ann", "Acme", "", "", "", "", "", "31/02/2024"} << UnknownEntry::Refuse
        << "follow-up date \"31/02/2024\" is not a date" << 0 << 0;
}

void ImportRulesTest::rowChecks()
{
    QFETCH(QStringList, cells);
    QFETCH(UnknownEntry, unknown);
    QFETCH(QString, refusal);
    QFETCH(int, statusId);
    QFETCH(int, cityId);

    // Both option fields get the same choice, for unknown statuses and unknown cities alike.
    const ImportPlan plan = planRows({cells}, ImportOptions{unknown, unknown});
    if (!refusal.isEmpty()) {
        QCOMPARE(plan.clients.size(), 0u);
        QCOMPARE(plan.refused.size(), 1u);
        QCOMPARE(plan.refused[0].line, 2);
        QVERIFY2(plan.refused[0].reason.contains(refusal), qPrintable(plan.refused[0].reason));
        return;
    }
    QCOMPARE(plan.refused.size(), 0u);
    QCOMPARE(plan.clients.size(), 1u);
    const PlannedClient& client = plan.clients[0];
    QCOMPARE(client.entries.statusId.value_or(0), statusId);
    QCOMPARE(client.entries.cityId.value_or(0), cityId);
    // A new status is named exactly when its ID is 0, and the same holds for the city.
    QCOMPARE(client.newStatus.isEmpty(), statusId != 0);
    QCOMPARE(client.newCity.isEmpty(), cityId != 0);
}

void ImportRulesTest::duplicatesAgainstStoredAndEarlierRows()
{
    DuplicateIndex stored;
    // The stored client's phone shares no digits with any row's, so only its e-mail, or its
    // company and name, can match.
    stored.add(duplicateKeys("Old Client", "Old Co", "old@x.com", "080 1111 2222"), 42);
    const ImportPlan plan = planRows(
        {
            {"New", "Co", "OLD@x.com", "", "", "", "", ""},    // line 2: stored client 42 by e-mail
            {"Ann", "Acme", "", "555-12345", "", "", "", ""},  // line 3: new
            {"Bob", "Bee", "", "(555) 12345", "", "", "", ""}, // line 4: line 3 by phone
            {"Old client", "OLDCO", "", "", "", "", "", ""},   // line 5: stored client 42 by name
            {"Carl", "Cee", "", "", "", "", "", ""},           // line 6: new
        },
        {}, stored);
    QCOMPARE(plan.clients.size(), 5u);
    // Three of the five rows are duplicates, yet all five are planned.
    QCOMPARE(plan.duplicates, 3);
    QCOMPARE(describeDuplicate(*plan.clients[0].duplicate), QStringLiteral("same e-mail as client ID 42"));
    QVERIFY(!plan.clients[1].duplicate);
    QCOMPARE(describeDuplicate(*plan.clients[2].duplicate), QStringLiteral("same phone number as line 3 of the file"));
    QCOMPARE(describeDuplicate(*plan.clients[3].duplicate),
             QStringLiteral("same company and client name as client ID 42"));
    QVERIFY(!plan.clients[4].duplicate);

    const LogStamp stamp{"importer", "01 Jan 2027", "9:00:00 AM"};
    QCOMPARE(clientsToWrite(plan, false, stamp).size(), 2u);
    QCOMPARE(clientsToWrite(plan, true, stamp).size(), 5u);
}

void ImportRulesTest::storedDuplicatesArePairedWithWhatTheyResemble_data()
{
    QTest::addColumn<bool>("addDuplicates");
    QTest::addColumn<QList<qint64>>("storedIds"); // the numbers the written rows were given
    QTest::addColumn<QStringList>("pairs");
    // Numbers with gaps, as a server gives them while other desks add clients too.
    QTest::newRow("all stored") << true << QList<qint64>{101, 102, 110, 111, 120}
                                << QStringList{"Line 2 (client 101, New): same e-mail as client 42",
                                               "Line 4 (client 110, Bob): same phone number as line 3 (client 102)",
                                               "Line 5 (client 111, Old client): same company and client name as "
                                               "client 42"};
    QTest::newRow("stopped after three") << true << QList<qint64>{101, 102, 110}
                                         << QStringList{"Line 2 (client 101, New): same e-mail as client 42",
                                                        "Line 4 (client 110, Bob): same phone number as line 3 "
                                                        "(client 102)"};
    QTest::newRow("duplicates skipped") << false << QList<qint64>{102, 120} << QStringList{};
}

void ImportRulesTest::storedDuplicatesArePairedWithWhatTheyResemble()
{
    QFETCH(bool, addDuplicates);
    QFETCH(QList<qint64>, storedIds);
    QFETCH(QStringList, pairs);
    DuplicateIndex stored;
    // The same stored client as in duplicatesAgainstStoredAndEarlierRows, but without a phone.
    stored.add(duplicateKeys("Old Client", "Old Co", "old@x.com", ""), 42);
    const ImportPlan plan = planRows(
        {
            {"New", "Co", "OLD@x.com", "", "", "", "", ""},    // line 2: stored client 42 by e-mail
            {"Ann", "Acme", "", "555-12345", "", "", "", ""},  // line 3: new
            {"Bob", "Bee", "", "(555) 12345", "", "", "", ""}, // line 4: line 3 by phone
            {"Old client", "OLDCO", "", "", "", "", "", ""},   // line 5: stored client 42 by name
            {"Carl", "Cee", "", "", "", "", "", ""},           // line 6: new
        },
        {}, stored);
    QStringList described;
    // pairImportedDuplicates matches the IDs to the written rows in order.
    for (const ImportedDuplicate& pair :
         pairImportedDuplicates(plan, addDuplicates, std::vector<qint64>(storedIds.begin(), storedIds.end())))
        described << describeImportedDuplicate(pair);
    QCOMPARE(described, pairs);
}

void ImportRulesTest::mergingAPairUpdatesTheOthers_data()
{
    QTest::addColumn<qint64>("keptId");
    QTest::addColumn<qint64>("removedId");
    QTest::addColumn<QStringList>("pairs");
    QTest::newRow("stored client kept") << qint64(42) << qint64(101)
                                        << QStringList{"Line 3 (client 102, Bob): same phone number as client 42",
                                                       "Line 4 (client 103, Cy): same e-mail as client 42"};
    // Keeping 101 also drops the first pair; the third, which named 42, now names 101, while the
    // second keeps its line reference.
    QTest::newRow("new client kept") << qint64(101) << qint64(42)
                                     << QStringList{
                                            "Line 3 (client 102, Bob): same phone number as line 2 (client 101)",
                                            "Line 4 (client 103, Cy): same e-mail as client 101"};
    // Keeping 102 over 101 drops the second pair; the first now belongs to client 102 and is no
    // longer tied to a file line.
    QTest::newRow("later line kept") << qint64(102) << qint64(101)
                                     << QStringList{"Client 102: same e-mail as client 42",
                                                    "Line 4 (client 103, Cy): same e-mail as client 42"};
}

void ImportRulesTest::mergingAPairUpdatesTheOthers()
{
    QFETCH(qint64, keptId);
    QFETCH(qint64, removedId);
    // Each listed entry holds the new ID, its line, its name, the ID it resembles, that client's
    // line (0 for a stored client) and the rule.
    QFETCH(QStringList, pairs);
    // Line 2 resembles stored client 42, line 3 line 2, line 4 client 42 too.
    std::vector<ImportedDuplicate> listed{{101, 2, "Ann", 42, 0, DuplicateRule::Email},
                                          {102, 3, "Bob", 101, 2, DuplicateRule::Phone},
                                          {103, 4, "Cy", 42, 0, DuplicateRule::Email}};
    // The merged pair is the first, or (later line kept) the second.
    noteMerge(listed, keptId, removedId);
    QStringList described;
    for (const ImportedDuplicate& pair : listed)
        described << describeImportedDuplicate(pair);
    QCOMPARE(described, pairs);
}

void ImportRulesTest::newStatusesAndCitiesAreListedOnce()
{
    // Lost and LOST are one status, and Pune is one new city for each of its two countries.
    const ImportPlan plan = planRows({{"A", "Co", "", "", "Lost", "Pune", "India", ""},
                                      {"B", "Co", "", "", "LOST", "pune", "India", ""},
                                      {"C", "Co", "", "", "Won", "Pune", "USA", ""}},
                                     ImportOptions{UnknownEntry::Add, UnknownEntry::Add});
    // The first spelling seen is the one kept.
    QCOMPARE(plan.newStatuses, (QStringList{"Lost", "Won"}));
    // New cities carry their country's ID, 1 for India and 2 for USA.
    QCOMPARE(plan.newCities, (std::vector<NewCity>{{"Pune", 1}, {"Pune", 2}}));
}

void ImportRulesTest::writtenRowsCarryTheClientAddedBlock()
{
    // Delhi is the known city 21, and the follow-up date is given year first.
    const ImportPlan plan = planRows({{"Ann", "Acme", "a@x.com", "", "", "Delhi", "", "2027-02-03"}});
    const auto rows = clientsToWrite(plan, false, LogStamp{"importer", "01 Jan 2027", "9:00:00 AM"});
    QCOMPARE(rows.size(), 1u);
    // The comments open with the CLIENT ADDED block built from the stamp, with the follow-up date
    // rewritten as 03 Feb 2027.
    QVERIFY2(rows[0].comments.startsWith(QStringLiteral("CLIENT ADDED BY :importer\r\nDATE :01 Jan 2027     TIME : "
                                                        "9:00:00 AM\r\nFollow Up date: 03 Feb 2027")),
             qPrintable(rows[0].comments));
    QCOMPARE(rows[0].followUpOn, QDate(2027, 2, 3));
    QCOMPARE(rows[0].cityId, 21);
    // An empty description is stored as this placeholder text.
    QCOMPARE(rows[0].companyDescription, QStringLiteral("No Description Added"));
}

void ImportRulesTest::commentLineBreaksAreStoredAsCrLf()
{
    // A cell of a spreadsheet breaks its lines with LF alone, a CSV file's quoted value with either.
    const QStringList header{QStringLiteral("Client Name"), QStringLiteral("Company"), QStringLiteral("Comments")};
    ImportTable table{header, {{2, {"Ann", "Acme", "first\nsecond\r\nthird"}}}};
    // Nothing is stored to compare against, and the options are the defaults.
    const ImportPlan plan = planImport(table, guessMapping(header, {}), sampleLookups(), {}, {});
    const auto rows = clientsToWrite(plan, false, LogStamp{"importer", "01 Jan 2027", "9:00:00 AM"});
    QCOMPARE(rows.size(), 1u);
    // The comment follows the block's last line and ends with the empty line that closes a block,
    // with every break now CR LF.
    QVERIFY2(rows[0].comments.endsWith(QStringLiteral("\r\nfirst\r\nsecond\r\nthird\r\n\r\n")),
             qPrintable(rows[0].comments));
    // As many LF characters as CR LF pairs shows that no bare LF is left.
    QCOMPARE(rows[0].comments.count(u'\n'), rows[0].comments.count(QStringLiteral("\r\n")));
}

void ImportRulesTest::numberCellsReadAsTheSheetShowsThem_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("dates1904");
    QTest::addColumn<QString>("text");
    // A large whole number is shown in full, not in exponent form.
    QTest::newRow("phone number in full") << 9876543210.0 << "" << false << "9876543210";
    // 0.1 + 0.2 is 0.30000000000000004 as a double, yet it is shown as 0.3.
    QTest::newRow("fraction without float noise") << 0.1 + 0.2 << "General" << false << "0.3";
    // 1e20 keeps its exponent form, unlike the ten-digit phone number.
    QTest::newRow("huge number") << 1e20 << "" << false << "1e+20";
    // A zero-padded format pads 1234 to five digits.
    QTest::newRow("postcode padded by its format") << 1234.0 << "00000" << false << "01234";
    // Date formats give ISO dates whatever the sheet's own pattern; serial 46388 is 1 Jan 2027.
    QTest::newRow("date") << 46388.0 << "dd/mm/yyyy" << false << "2027-01-01";
    // A date format with no time part drops the fraction, here three quarters of a day.
    QTest::newRow("date ignores the hidden time") << 46388.75 << "d-mmm-yy" << false << "2027-01-01";
    // Half a day past the date is noon, shown after the date.
    QTest::newRow("date and time") << 46388.5 << "m/d/yyyy h:mm" << false << "2027-01-01 12:00";
    // 0.75 of a day is 18 hours; a time-only format gives 24-hour time even when the sheet shows
    // AM/PM.
    QTest::newRow("time of day") << 0.75 << "h:mm AM/PM" << false << "18:00";
    // A format showing only the month name still marks the value as a date.
    QTest::newRow("month name alone is a date") << 46388.0 << "mmmm" << false << "2027-01-01";
    // The 1900 date system counts serial 60 as 29 February 1900, a day that never existed, so 59
    // and 61 fall on either side of it.
    QTest::newRow("before the day that never was") << 59.0 << "yyyy-mm-dd" << false << "1900-02-28";
    QTest::newRow("after it") << 61.0 << "yyyy-mm-dd" << false << "1900-03-01";
    // In the 1904 date system, serial 0 is 1 Jan 1904.
    QTest::newRow("1904 days") << 0.0 << "yyyy-mm-dd" << true << "1904-01-01";
    // Letters in quotes are text, so the d in days is not a date code.
    QTest::newRow("quoted letters are no date") << 5.0 << "0\" days\"" << false << "5";
    // Shown as 3.5, although the format asks for two decimals after a colour in brackets.
    QTest::newRow("colour in brackets") << 3.5 << "[Red]0.00" << false << "3.5";
    // A negative serial is no date, so the number itself is shown.
    QTest::newRow("negative date shown as its number") << -3.0 << "dd/mm/yyyy" << false << "-3";
}

void ImportRulesTest::numberCellsReadAsTheSheetShowsThem()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(bool, dates1904);
    QFETCH(QString, text);
    QCOMPARE(numberCellText(value, format, dates1904), text);
}

void ImportRulesTest::workbookSheetsReadAsTables()
{
    // Written with shared strings, as spreadsheet programs do (the export writes inline ones).
    QTemporaryDir folder;
    // encodeName gives the path in the file system's encoding for the C library.
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("leads.xlsx")));
    lxw_workbook* workbook = workbook_new(path.constData());
    lxw_worksheet* leads = workbook_add_worksheet(workbook, "Leads");
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* postcode = workbook_add_format(workbook);
    format_set_num_format(postcode, "00000");
    const char* header[] = {"Name", "Phone", "ZIP", "Code", "Follow up on", "Notes"};
    for (lxw_col_t column = 0; column < 6; ++column)
        worksheet_write_string(leads, 1, column, header[column], nullptr); // the first row left blank
    worksheet_write_string(leads, 2, 0, "Émile", nullptr);
    // A ten-digit phone stored as a number.
    worksheet_write_number(leads, 2, 1, 9876543210, nullptr);
    // A postcode stored as text keeps its leading zero.
    worksheet_write_string(leads, 2, 2, "01234", nullptr);
    // 567 with the format 00000 must read as 00567.
    worksheet_write_number(leads, 2, 3, 567, postcode);
    lxw_datetime when{2027, 2, 3, 0, 0, 0};
    // A date cell with a day/month/year format must read as 2027-02-03.
    worksheet_write_datetime(leads, 2, 4, &when, date);
    worksheet_write_string(leads, 2, 5, "first\nsecond", nullptr);
    worksheet_write_string(leads, 5, 0, "Bob", nullptr); // rows 4 and 5 blank, the row ends early
    lxw_worksheet* other = workbook_add_worksheet(workbook, "Other");
    worksheet_write_string(other, 0, 0, "Company", nullptr);
    worksheet_write_string(other, 1, 0, "Acme", nullptr);
    // Closing writes the file, and LXW_NO_ERROR means the write succeeded.
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
    QFile file(folder.filePath(QStringLiteral("leads.xlsx")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    // The bytes are recognised as a workbook before any sheet is read.
    QVERIFY(looksLikeWorkbook(bytes));
    const WorkbookSheets sheets = workbookSheets(bytes);
    QCOMPARE(sheets.failure, QString());
    // Sheet names come in workbook order, and readWorkbookSheet takes their index.
    QCOMPARE(sheets.names, (QStringList{"Leads", "Other"}));
    const ParsedTable first = readWorkbookSheet(bytes, 0);
    QCOMPARE(first.failure, QString());
    QCOMPARE(first.table.header, (QStringList{"Name", "Phone", "ZIP", "Code", "Follow up on", "Notes"}));
    QCOMPARE(describeRows(first.table),
             (QStringList{QStringLiteral("3|Émile|9876543210|01234|00567|2027-02-03|first\nsecond"), "6|Bob|||||"}));
    const ParsedTable second = readWorkbookSheet(bytes, 1);
    QCOMPARE(second.table.header, QStringList{"Company"});
    QCOMPARE(describeRows(second.table), QStringList{"2|Acme"});
}

void ImportRulesTest::damagedWorkbookIsRefused()
{
    // The bytes begin like a zip archive, so they pass looksLikeWorkbook, but they cannot be
    // opened.
    const QByteArray bytes("PK\x03\x04 not really a zip archive");
    QVERIFY(looksLikeWorkbook(bytes));
    // The refusal advises saving the sheet as CSV.
    QVERIFY2(workbookSheets(bytes).failure.contains(QStringLiteral("Save the sheet as CSV")),
             qPrintable(workbookSheets(bytes).failure));
    // Reading a sheet from these bytes fails as well.
    QVERIFY(!readWorkbookSheet(bytes, 0).failure.isEmpty());
}

QTEST_GUILESS_MAIN(ImportRulesTest)
#include "test_import_rules.moc"
