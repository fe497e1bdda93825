#include "core/DuplicateRules.h"
#include "core/ImportFile.h"
#include "core/ImportMapping.h"
#include "core/ImportPlan.h"

#include <QTest>

using namespace clients;

Q_DECLARE_METATYPE(core::FileEncoding)
Q_DECLARE_METATYPE(core::UnknownEntry)

namespace {

// Rows as "line|cell|cell", so a table row can say where each record starts.
QStringList describeRows(const core::ImportTable& table)
{
    QStringList rows;
    for (const core::ImportRow& row : table.rows)
        rows << QString::number(row.line) + u'|' + row.cells.join(u'|');
    return rows;
}

core::ParsedTable readBytes(const QByteArray& bytes)
{
    const QString text = core::decodeText(bytes, core::detectEncoding(bytes));
    return core::parseTable(text, core::detectSeparator(text));
}

// Two countries sharing a city name, and the statuses of a small database.
core::ImportLookups sampleLookups()
{
    core::ImportLookups lookups;
    lookups.statuses = {{core::lookupKey(QStringLiteral("Prospect")), 1},
                        {core::lookupKey(QStringLiteral("Demo Given")), 3}};
    lookups.countries = {{core::lookupKey(QStringLiteral("India")), 1}, {core::lookupKey(QStringLiteral("USA")), 2}};
    lookups.cities.insert(core::lookupKey(QStringLiteral("Bangalore")), {20, 1});
    lookups.cities.insert(core::lookupKey(QStringLiteral("Delhi")), {21, 1});
    lookups.cities.insert(core::lookupKey(QStringLiteral("Springfield")), {30, 2});
    lookups.cities.insert(core::lookupKey(QStringLiteral("Springfield")), {31, 1});
    lookups.defaultStatusId = 1;
    lookups.defaultCityId = 20;
    return lookups;
}

const QStringList kHeader{QStringLiteral("Client Name"), QStringLiteral("Company"),     QStringLiteral("Email"),
                          QStringLiteral("Phone"),       QStringLiteral("Status"),      QStringLiteral("City"),
                          QStringLiteral("Country"),     QStringLiteral("Follow up on")};

core::ImportPlan planRows(const QList<QStringList>& rows, const core::ImportOptions& options = {},
                          const core::DuplicateIndex& stored = {})
{
    core::ImportTable table{kHeader, {}};
    int line = 2;
    for (const QStringList& cells : rows)
        table.rows.push_back({line++, cells});
    return core::planImport(table, core::guessMapping(kHeader, {}), sampleLookups(), stored, options);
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
    void newStatusesAndCitiesAreListedOnce();
    void writtenRowsCarryTheClientAddedBlock();
};

void ImportRulesTest::readsTrickyFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<core::FileEncoding>("encoding");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("rows");

    const QStringList nameCompany{QStringLiteral("name"), QStringLiteral("company")};
    QTest::newRow("quoted line break keeps the record's first line")
        << QByteArray("name,company\n\"Ann\nSmith\",Acme\nBob,\"Bee, Ltd\"\n") << core::FileEncoding::Utf8 << ","
        << nameCompany << QStringList{"2|Ann\nSmith|Acme", "4|Bob|Bee, Ltd"};
    QTest::newRow("byte order mark and CR LF")
        << QByteArray("\xEF\xBB\xBFname,company\r\n\xC3\x89mile,Caf\xC3\xA9\r\n") << core::FileEncoding::Utf8 << ","
        << nameCompany << QStringList{QStringLiteral("2|Émile|Café")};
    QTest::newRow("Latin-1 with semicolons")
        << QByteArray("name;company\n\xC9mile;Caf\xE9, Paris\n") << core::FileEncoding::Windows1252 << ";"
        << nameCompany << QStringList{QStringLiteral("2|Émile|Café, Paris")};
    QTest::newRow("Windows code page punctuation")
        << QByteArray("name;company\n\x93Max\x94;\x80uro AG\n") << core::FileEncoding::Windows1252 << ";" << nameCompany
        << QStringList{QStringLiteral("2|“Max”|€uro AG")};
    QTest::newRow("tab separated keeps inner blanks")
        << QByteArray("name\tcompany\nAnn Smith\t Acme Ltd \n") << core::FileEncoding::Utf8 << "\t" << nameCompany
        << QStringList{"2|Ann Smith|Acme Ltd"};
    QTest::newRow("doubled quotes and blank lines")
        << QByteArray("name,company\n\n\"Say \"\"hi\"\"\",Acme\n\n\nBob,Bee\n") << core::FileEncoding::Utf8 << ","
        << nameCompany << QStringList{"3|Say \"hi\"|Acme", "6|Bob|Bee"};
    QTest::newRow("ragged rows keep their own cells")
        << QByteArray("name,company,phone\nAnn,Acme\nBob,Bee,1,2\n") << core::FileEncoding::Utf8 << ","
        << QStringList{"name", "company", "phone"} << QStringList{"2|Ann|Acme", "3|Bob|Bee|1|2"};
    QTest::newRow("last line without line end") << QByteArray("name,company\nAnn,Acme") << core::FileEncoding::Utf8
                                                << "," << nameCompany << QStringList{"2|Ann|Acme"};
}

void ImportRulesTest::readsTrickyFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(core::FileEncoding, encoding);
    QFETCH(QString, separator);
    QFETCH(QStringList, header);
    QFETCH(QStringList, rows);

    QCOMPARE(core::refuseAsText(bytes), std::nullopt);
    QCOMPARE(core::detectEncoding(bytes), encoding);
    const QString text = core::decodeText(bytes, encoding);
    QCOMPARE(core::detectSeparator(text), separator.at(0));
    const core::ParsedTable parsed = core::parseTable(text, separator.at(0));
    QCOMPARE(parsed.failure, QString());
    QCOMPARE(parsed.table.header, header);
    QCOMPARE(describeRows(parsed.table), rows);
}

void ImportRulesTest::refusesFilesThatCannotBeImported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QByteArray() << "The file is empty.";
    QTest::newRow("only a byte order mark") << QByteArray("\xEF\xBB\xBF") << "The file is empty.";
    QTest::newRow("only blank lines") << QByteArray("\n\r\n\n") << "The file is empty.";
    QTest::newRow("a spreadsheet's binary file") << QByteArray("PK\x03\x04\x14\0\0\0", 8) << "NUL bytes";
    QTest::newRow("UTF-16 text") << QByteArray("\xFF\xFEn\0a\0m\0e\0", 10) << "NUL bytes";
    QTest::newRow("header only") << QByteArray("name,company\r\n") << "header line but no clients";
    QTest::newRow("quote never closed") << QByteArray("name,company\nAnn,Acme\nBob,\"Bee\nCarl,Co\n")
                                        << "starts on line 3 is never closed";
}

void ImportRulesTest::refusesFilesThatCannotBeImported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QString failure = core::refuseAsText(bytes).value_or(QString());
    if (failure.isEmpty())
        failure = readBytes(bytes).failure;
    QVERIFY2(failure.contains(message), qPrintable(failure));
}

void ImportRulesTest::encodingCanBeChangedByTheUser()
{
    // Valid UTF-8 is taken as such, yet the user may know better.
    const QByteArray bytes("name\nCaf\xC3\xA9\n");
    QCOMPARE(core::detectEncoding(bytes), core::FileEncoding::Utf8);
    QCOMPARE(core::decodeText(bytes, core::FileEncoding::Utf8), QStringLiteral("name\nCafé\n"));
    QCOMPARE(core::decodeText(bytes, core::FileEncoding::Latin1), QStringLiteral("name\nCafÃ©\n"));
    QCOMPARE(core::decodeText(QByteArray("\x80"), core::FileEncoding::Latin1), QString(QChar(0x80)));
    QCOMPARE(core::decodeText(QByteArray("\x80"), core::FileEncoding::Windows1252), QStringLiteral("€"));
}

void ImportRulesTest::mappingGuessesUsualAndExportedHeaders()
{
    // The results export's captions, blanks and all, then the names people type.
    const QStringList exported{
        "Sl",           "ID",        "Client Name", "Company", "Status", "Follow up on", "Last Modified On",
        " Designation", " Email id", "Phone",       "City",    "Country"};
    const core::ColumnMapping fromExport = core::guessMapping(exported, {});
    QCOMPARE(fromExport.column(core::ImportField::ClientName), 2);
    QCOMPARE(fromExport.column(core::ImportField::Company), 3);
    QCOMPARE(fromExport.column(core::ImportField::Status), 4);
    QCOMPARE(fromExport.column(core::ImportField::FollowUpOn), 5);
    QCOMPARE(fromExport.column(core::ImportField::Designation), 7);
    QCOMPARE(fromExport.column(core::ImportField::Email), 8);
    QCOMPARE(fromExport.column(core::ImportField::Phone), 9);
    QCOMPARE(fromExport.column(core::ImportField::City), 10);
    QCOMPARE(fromExport.column(core::ImportField::Country), 11);
    QCOMPARE(fromExport.column(core::ImportField::Comments), kNoColumn);

    const QStringList typed{"Name", "Company Name", "E-Mail", "Mobile", "Notes", "Town"};
    const core::ColumnMapping fromTyped = core::guessMapping(typed, {});
    QCOMPARE(fromTyped.column(core::ImportField::ClientName), 0);
    QCOMPARE(fromTyped.column(core::ImportField::Company), 1);
    QCOMPARE(fromTyped.column(core::ImportField::Email), 2);
    QCOMPARE(fromTyped.column(core::ImportField::Phone), 3);
    QCOMPARE(fromTyped.column(core::ImportField::Comments), 4);
    QCOMPARE(fromTyped.column(core::ImportField::City), 5);
}

void ImportRulesTest::mappingRemembersTheUsersChoices()
{
    const QStringList header{"Contact", "Firm", "Notes", "Mail"};
    core::ColumnMapping chosen = core::guessMapping(header, {});
    QCOMPARE(chosen.column(core::ImportField::ClientName), 0);
    chosen.setColumn(core::ImportField::Company, 1);
    chosen.setColumn(core::ImportField::Comments, kNoColumn); // the user left the notes out
    const core::RememberedColumns remembered = core::rememberMapping(header, chosen);

    // A later file with the same names in another order and letter case.
    const QStringList later{"MAIL", "notes", "firm", "contact"};
    const core::ColumnMapping again = core::guessMapping(later, remembered);
    QCOMPARE(again.column(core::ImportField::ClientName), 3);
    QCOMPARE(again.column(core::ImportField::Company), 2);
    QCOMPARE(again.column(core::ImportField::Email), 0);
    QCOMPARE(again.column(core::ImportField::Comments), kNoColumn);
}

void ImportRulesTest::duplicateRules_data()
{
    QTest::addColumn<QStringList>("first"); // name, company, e-mail, phone
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<int>("rule"); // -1: not duplicates

    QTest::newRow("e-mail ignoring case and blanks around")
        << QStringList{"Ann", "Acme", "Ann@Acme.com", ""} << QStringList{"Bob", "Bee", " ann@acme.COM ", ""}
        << int(core::DuplicateRule::Email);
    QTest::newRow("phone digits whatever the punctuation")
        << QStringList{"Ann", "Acme", "", "+91 (80) 555-0101"} << QStringList{"Bob", "Bee", "", "9180 5550101"}
        << int(core::DuplicateRule::Phone);
    QTest::newRow("company and name ignoring case and blanks")
        << QStringList{"Ann Smith", "Acme Ltd", "", ""} << QStringList{"annsmith", " ACME  LTD", "", ""}
        << int(core::DuplicateRule::CompanyAndName);
    QTest::newRow("same name at another company")
        << QStringList{"Ann Smith", "Acme", "", ""} << QStringList{"Ann Smith", "Bee", "", ""} << -1;
    QTest::newRow("empty e-mails are not shared")
        << QStringList{"Ann", "Acme", "", ""} << QStringList{"Bob", "Bee", "  ", ""} << -1;
    QTest::newRow("too few phone digits")
        << QStringList{"Ann", "Acme", "", "ext 12"} << QStringList{"Bob", "Bee", "", "12"} << -1;
    QTest::newRow("accents fold with case")
        << QStringList{"ÉLODIE", "Café", "", ""} << QStringList{"élodie", "CAFÉ", "", ""}
        << int(core::DuplicateRule::CompanyAndName);
}

void ImportRulesTest::duplicateRules()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(int, rule);
    const core::DuplicateKeys a = core::duplicateKeys(first[0], first[1], first[2], first[3]);
    const core::DuplicateKeys b = core::duplicateKeys(second[0], second[1], second[2], second[3]);
    const auto shared = core::sharedRule(a, b);
    QCOMPARE(shared ? int(*shared) : -1, rule);
    QCOMPARE(core::sharedRule(b, a), shared);

    core::DuplicateIndex index;
    index.add(a, 7);
    const auto match = index.find(b);
    QCOMPARE(match ? int(match->rule) : -1, rule);
    if (match)
        QCOMPARE(match->owner, 7);
}

void ImportRulesTest::duplicateIndexNamesTheFirstOwner()
{
    core::DuplicateIndex index;
    index.add(core::duplicateKeys("Ann", "Acme", "a@x.com", ""), 10);
    index.add(core::duplicateKeys("Ann", "Acme", "a@x.com", ""), 11);
    QCOMPARE(index.find(core::duplicateKeys("Zed", "Zoo", "A@X.com", ""))->owner, 10);
    QCOMPARE(index.find(core::duplicateKeys("Zed", "Zoo", "z@x.com", "")), std::nullopt);
}

void ImportRulesTest::rowChecks_data()
{
    QTest::addColumn<QStringList>("cells"); // as kHeader
    QTest::addColumn<core::UnknownEntry>("unknown");
    QTest::addColumn<QString>("refusal"); // part of the reason, empty when accepted
    QTest::addColumn<int>("statusId");    // 0: a new status
    QTest::addColumn<int>("cityId");      // 0: a new city

    const auto row = [](const QString& status, const QString& city, const QString& country) {
        return QStringList{"Ann", "Acme", "", "", status, city, country, ""};
    };
    QTest::newRow("known entries in any letter case")
        << row("demo given", "DELHI", "india") << core::UnknownEntry::Refuse << "" << 3 << 21;
    QTest::newRow("no status, city or country takes the defaults")
        << row("", "", "") << core::UnknownEntry::Refuse << "" << 1 << 20;
    QTest::newRow("no client name") << QStringList{"", "Acme", "", "", "", "", "", ""} << core::UnknownEntry::Refuse
                                    << "Client Name is mandatory" << 0 << 0;
    QTest::newRow("no company") << QStringList{"Ann", "", "", "", "", "", "", ""} << core::UnknownEntry::Refuse
                                << "Company field is mandatory" << 0 << 0;
    QTest::newRow("unknown status refused") << row("Lost", "", "") << core::UnknownEntry::Refuse
                                            << "status \"Lost\" is not in the program's list" << 0 << 0;
    QTest::newRow("unknown status to the default")
        << row("Lost", "", "") << core::UnknownEntry::UseDefault << "" << 1 << 20;
    QTest::newRow("unknown status added") << row("Lost", "", "") << core::UnknownEntry::Add << "" << 0 << 20;
    QTest::newRow("unknown city refused") << row("", "Pune", "India") << core::UnknownEntry::Refuse
                                          << "city \"Pune\" is not in the program's list for \"India\"" << 0 << 0;
    QTest::newRow("unknown city added to its country")
        << row("", "Pune", "India") << core::UnknownEntry::Add << "" << 1 << 0;
    QTest::newRow("unknown city without a country cannot be added")
        << row("", "Pune", "") << core::UnknownEntry::Add << "city \"Pune\" is not in the program's list." << 0 << 0;
    QTest::newRow("unknown city to the default")
        << row("", "Pune", "") << core::UnknownEntry::UseDefault << "" << 1 << 20;
    QTest::newRow("unknown country refused") << row("", "Paris", "France") << core::UnknownEntry::Refuse
                                             << "country \"France\" is not in the program's list" << 0 << 0;
    QTest::newRow("city named in two countries")
        << row("", "Springfield", "") << core::UnknownEntry::Refuse << "in several countries" << 0 << 0;
    QTest::newRow("country tells the cities apart")
        << row("", "Springfield", "USA") << core::UnknownEntry::Refuse << "" << 1 << 30;
    QTest::newRow("country without a city")
        << row("", "", "USA") << core::UnknownEntry::Refuse << "No city is given for \"USA\"" << 0 << 0;
    QTest::newRow("too few values") << QStringList{"Ann", "Acme"} << core::UnknownEntry::Refuse
                                    << "The row has 2 values where the header has 8." << 0 << 0;
    QTest::newRow("extra values") << QStringList{"Ann", "Acme", "", "", "", "", "", "", "x"}
                                  << core::UnknownEntry::Refuse << "The row has 9 values where the header has 8." << 0
                                  << 0;
    QTest::newRow("empty extra values are what some programs write")
        << QStringList{"Ann", "Acme", "", "", "", "", "", "", "", ""} << core::UnknownEntry::Refuse << "" << 1 << 20;
    QTest::newRow("a one megabyte value") << QStringList{"Ann", QString(1 << 20, u'x'), "", "", "", "", "", ""}
                                          << core::UnknownEntry::Refuse << "longer than 65535 characters" << 0 << 0;
    QTest::newRow("follow-up date not a date")
        << QStringList{"Ann", "Acme", "", "", "", "", "", "31/02/2024"} << core::UnknownEntry::Refuse
        << "follow-up date \"31/02/2024\" is not a date" << 0 << 0;
}

void ImportRulesTest::rowChecks()
{
    QFETCH(QStringList, cells);
    QFETCH(core::UnknownEntry, unknown);
    QFETCH(QString, refusal);
    QFETCH(int, statusId);
    QFETCH(int, cityId);

    const core::ImportPlan plan = planRows({cells}, core::ImportOptions{unknown, unknown});
    if (!refusal.isEmpty()) {
        QCOMPARE(plan.clients.size(), 0u);
        QCOMPARE(plan.refused.size(), 1u);
        QCOMPARE(plan.refused[0].line, 2);
        QVERIFY2(plan.refused[0].reason.contains(refusal), qPrintable(plan.refused[0].reason));
        return;
    }
    QCOMPARE(plan.refused.size(), 0u);
    QCOMPARE(plan.clients.size(), 1u);
    const core::PlannedClient& client = plan.clients[0];
    QCOMPARE(client.entries.statusId.value_or(0), statusId);
    QCOMPARE(client.entries.cityId.value_or(0), cityId);
    QCOMPARE(client.newStatus.isEmpty(), statusId != 0);
    QCOMPARE(client.newCity.isEmpty(), cityId != 0);
}

void ImportRulesTest::duplicatesAgainstStoredAndEarlierRows()
{
    core::DuplicateIndex stored;
    stored.add(core::duplicateKeys("Old Client", "Old Co", "old@x.com", "080 1111 2222"), 42);
    const core::ImportPlan plan = planRows(
        {
            {"New", "Co", "OLD@x.com", "", "", "", "", ""},    // line 2: stored client 42 by e-mail
            {"Ann", "Acme", "", "555-12345", "", "", "", ""},  // line 3: new
            {"Bob", "Bee", "", "(555) 12345", "", "", "", ""}, // line 4: line 3 by phone
            {"Old client", "OLDCO", "", "", "", "", "", ""},   // line 5: stored client 42 by name
            {"Carl", "Cee", "", "", "", "", "", ""},           // line 6: new
        },
        {}, stored);
    QCOMPARE(plan.clients.size(), 5u);
    QCOMPARE(plan.duplicates, 3);
    QCOMPARE(core::describeDuplicate(*plan.clients[0].duplicate), QStringLiteral("same e-mail as client ID 42"));
    QVERIFY(!plan.clients[1].duplicate);
    QCOMPARE(core::describeDuplicate(*plan.clients[2].duplicate),
             QStringLiteral("same phone number as line 3 of the file"));
    QCOMPARE(core::describeDuplicate(*plan.clients[3].duplicate),
             QStringLiteral("same company and client name as client ID 42"));
    QVERIFY(!plan.clients[4].duplicate);

    const core::LogStamp stamp{"importer", "01 Jan 2027", "9:00:00 AM"};
    QCOMPARE(core::clientsToWrite(plan, false, stamp).size(), 2u);
    QCOMPARE(core::clientsToWrite(plan, true, stamp).size(), 5u);
}

void ImportRulesTest::newStatusesAndCitiesAreListedOnce()
{
    const core::ImportPlan plan = planRows({{"A", "Co", "", "", "Lost", "Pune", "India", ""},
                                            {"B", "Co", "", "", "LOST", "pune", "India", ""},
                                            {"C", "Co", "", "", "Won", "Pune", "USA", ""}},
                                           core::ImportOptions{core::UnknownEntry::Add, core::UnknownEntry::Add});
    QCOMPARE(plan.newStatuses, (QStringList{"Lost", "Won"}));
    QCOMPARE(plan.newCities, (std::vector<core::NewCity>{{"Pune", 1}, {"Pune", 2}}));
}

void ImportRulesTest::writtenRowsCarryTheClientAddedBlock()
{
    const core::ImportPlan plan = planRows({{"Ann", "Acme", "a@x.com", "", "", "Delhi", "", "2027-02-03"}});
    const auto rows = core::clientsToWrite(plan, false, core::LogStamp{"importer", "01 Jan 2027", "9:00:00 AM"});
    QCOMPARE(rows.size(), 1u);
    QVERIFY2(rows[0].comments.startsWith(QStringLiteral("CLIENT ADDED BY :importer\r\nDATE :01 Jan 2027     TIME : "
                                                        "9:00:00 AM\r\nFollow Up date: 03 Feb 2027")),
             qPrintable(rows[0].comments));
    QCOMPARE(rows[0].followUpOn, QDate(2027, 2, 3));
    QCOMPARE(rows[0].cityId, 21);
    QCOMPARE(rows[0].companyDescription, QStringLiteral("No Description Added"));
}

QTEST_GUILESS_MAIN(ImportRulesTest)
#include "test_import_rules.moc"
