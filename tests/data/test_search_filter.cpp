/*
 * Tests how a SearchFilter becomes SQL and what the resulting search finds. conditionForEachEngine
 * compares the exact rendered condition and bound values for each engine without touching a
 * database. The other tests fill a fresh TestDatabase with clients and compare the sorted names
 * readClientResults returns against expected lists. One test compares against Qt's own
 * case-insensitive matching over randomly built names. The rows cover escaping, the % wildcard,
 * case across many alphabets, the SQLite trigram index path, edited and deleted rows, and
 * out-of-range client identifiers.
 */
#include "data/clients/ClientResults.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "support/TestDatabase.h"

#include <QRandomGenerator>
#include <QTest>

using F = data::SearchField;
using M = data::SearchMatch;

// QTest::addColumn needs these types registered as metatypes before they can be used as data
// columns.
Q_DECLARE_METATYPE(data::SearchFilter)
Q_DECLARE_METATYPE(data::Engine)
Q_DECLARE_METATYPE(data::SearchField)

class SearchFilterTest : public QObject {
    Q_OBJECT
private slots:
    void conditionForEachEngine_data();
    void conditionForEachEngine();
    void typedTextMatches_data();
    void typedTextMatches();
    void everyAlphabetsCases_data();
    void everyAlphabetsCases();
    void indexedSearchesFindWhatAScanFinds();
    void containsSearchesThroughTheIndex_data();
    void containsSearchesThroughTheIndex();
    void clientIdentifiers_data();
    void clientIdentifiers();
};

namespace {

data::SearchFilter one(F field, M match, const QVariantList& values)
{
    // Builds a filter holding a single condition.
    return data::SearchFilter{{{field, match, values}}};
}

// The client names the filter finds, sorted.
QStringList namesFound(const data::SearchFilter& filter)
{
    QStringList names;
    data::ConnectionScope connection;
    data::readClientResults(connection, filter, [&](const data::ClientResultTexts& row) {
        // Names come back as UTF-8 bytes, and sorting makes the comparison independent of row
        // order.
        names << QString::fromUtf8(row[data::ResultColumn::ClientName].toByteArray());
    });
    names.sort();
    return names;
}

} // namespace

void SearchFilterTest::conditionForEachEngine_data()
{
    QTest::addColumn<data::Engine>("engine");
    QTest::addColumn<data::SearchFilter>("filter");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantList>("values");

    const auto sqlite = data::Engine::SQLite;
    const auto postgres = data::Engine::PostgreSQL;
    // An empty filter renders no condition and binds no value, so every client is found.
    QTest::newRow("every client") << sqlite << data::SearchFilter{} << QString() << QVariantList{};
    QTest::newRow("prefix: % stays a wildcard, _ and \\ are escaped")
        << sqlite << one(F::Company, M::Prefix, {QStringLiteral("a_b\\%")})
        << QStringLiteral("ClientDetails.Company like ? ESCAPE '\\'") << QVariantList{QStringLiteral("a\\_b\\\\%%")};
    // The letter Ä becomes [äÄ], the regular-expression dot is escaped, and the typed % becomes
    // .*. A contains match gets no anchors.
    QTest::newRow("on a server every letter's cases are spelt out")
        << postgres << one(F::Comments, M::Contains, {QStringLiteral("Ä.1%")})
        << QStringLiteral("ClientDetails.Comments ~ ?") << QVariantList{QStringLiteral("[äÄ]\\.1.*")};
    // Prefix gets ^ and suffix gets $, and the two conditions are joined with "and".
    QTest::newRow("server prefix and suffix are anchored")
        << postgres
        << data::SearchFilter{{{F::Company, M::Prefix, {QStringLiteral("a")}}, {F::CompanyType, M::Suffix, {"b"}}}}
        << QStringLiteral("ClientDetails.Company ~ ? and ClientDetails.CompanyType ~ ?")
        << QVariantList{QStringLiteral("^[aA]"), QStringLiteral("[bB]$")};
    // The typed x"yx"y has 6 characters, which give 4 overlapping three-letter pieces. The fourth
    // repeats the first, leaving 3 distinct pieces. Each is quoted for the index with inner quotes
    // doubled, the pieces are joined by AND, and like then checks the whole text.
    QTest::newRow("ASCII contains: the trigram index finds candidates, like decides")
        << sqlite << one(F::Comments, M::Contains, {QStringLiteral("x\"yx\"y")})
        << QStringLiteral("ClientDetails.ClientID in (select rowid from ClientText where ClientText match ?) and "
                          "ClientDetails.Comments like ? ESCAPE '\\'")
        << QVariantList{QStringLiteral("\"x\"\"y\" AND \"\"\"yx\" AND \"yx\"\"\""), QStringLiteral("%x\"yx\"y%")};
    // Only the plain ASCII lead "M" goes to like. Glob is case-sensitive, so the glob pattern
    // spells out both cases of every letter.
    QTest::newRow("prefix beyond ASCII: the plain lead through the column index, glob decides")
        << sqlite << one(F::Designation, M::Prefix, {QStringLiteral("Mü")})
        << QStringLiteral("ClientDetails.Designation like ? ESCAPE '\\' and ClientDetails.Designation glob ?")
        << QVariantList{QStringLiteral("M%"), QStringLiteral("[mM][üÜ]*")};
    // The text starts beyond ASCII, so its first three letters go to the trigram index. In the
    // glob, % becomes * and a typed [ becomes [[], which is a literal bracket in glob.
    QTest::newRow("prefix beyond ASCII from its first letter: the trigram index")
        << sqlite << one(F::Company, M::Prefix, {QStringLiteral("Ärz%[")})
        << QStringLiteral("ClientDetails.ClientID in (select rowid from ClientText where ClientText match ?) and "
                          "ClientDetails.Company glob ?")
        << QVariantList{QStringLiteral("\"Ärz\""), QStringLiteral("[äÄ][rR][zZ]*[[]*")};
    QTest::newRow("suffix; typed blanks kept")
        << sqlite << one(F::CompanyType, M::Suffix, {QStringLiteral(" IT ")})
        << QStringLiteral("ClientDetails.CompanyType like ? ESCAPE '\\'") << QVariantList{QStringLiteral("% IT ")};
    // Each list value gets its own placeholder, and dates are bound as ISO text.
    QTest::newRow("lists, dates and the fixed order")
        << postgres
        << data::SearchFilter{{{F::StatusId, M::In, {2, 5}},
                               {F::CountryId, M::In, {7}},
                               {F::LastModifiedOn, M::Between, {QDate(2000, 1, 1), QDate(2007, 3, 9)}}}}
        << QStringLiteral("Status.StatusID in (?,?) and Country.CountryID in (?) and "
                          "ClientDetails.LastModifiedOn between ? and ?")
        << QVariantList{2, 5, 7, QStringLiteral("2000-01-01"), QStringLiteral("2007-03-09")};
    QTest::newRow("follow-ups of one day")
        << sqlite << one(F::FollowUpOn, M::Equals, {QDate(2007, 3, 5)})
        << QStringLiteral("ClientDetails.FollowUpOn = ?") << QVariantList{QStringLiteral("2007-03-05")};
    // A whole-number decimal is bound as the integer 12.
    QTest::newRow("a whole client identifier, however typed")
        << postgres << one(F::ClientId, M::Equals, {12.0}) << QStringLiteral("ClientDetails.ClientID = ?")
        << QVariantList{12};
    // 1 << 40 is 1099511627776, past any identifier a client can have. The condition becomes the
    // always-false 1 = 0 with nothing bound.
    QTest::newRow("an identifier no client can have is never bound")
        << postgres << one(F::ClientId, M::Equals, {qint64(1) << 40}) << QStringLiteral("1 = 0") << QVariantList{};
}

void SearchFilterTest::conditionForEachEngine()
{
    QFETCH(data::Engine, engine);
    QFETCH(data::SearchFilter, filter);
    QFETCH(QString, condition);
    QFETCH(QVariantList, values);
    const data::BoundSql rendered = data::searchCondition(filter, data::Dialect(engine));
    QCOMPARE(rendered.text, condition);
    QCOMPARE(rendered.values, values);
}

void SearchFilterTest::typedTextMatches_data()
{
    QTest::addColumn<M>("match");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");

    // Finds only "a_b", not "axb", so _ is not a single-letter wildcard.
    QTest::newRow("_ is only an underscore") << M::Contains << QStringLiteral("a_b") << QStringList{"a_b"};
    QTest::newRow("letter case does not count") << M::Contains << QStringLiteral("A_B") << QStringList{"a_b"};
    QTest::newRow("a backslash is only a backslash")
        << M::Contains << QStringLiteral("\\") << QStringList{"a\\b", "path c:\\"};
    QTest::newRow("text ending in a backslash") << M::Suffix << QStringLiteral(":\\") << QStringList{"path c:\\"};
    QTest::newRow("a backslash before a wildcard stays a backslash")
        << M::Prefix << QStringLiteral("a\\%") << QStringList{"a\\b"};
    // The typed % stands for any run of characters, so it matches both " x " and "% " between "50"
    // and "off".
    QTest::newRow("% typed by the user is a wildcard")
        << M::Prefix << QStringLiteral("50%off") << QStringList{"50 x off", "50% off"};
    QTest::newRow("quotes are text") << M::Contains << QStringLiteral("O'B") << QStringList{"O'Brien"};
    // Only the exact text matches. The second stored name differs in two characters and is not
    // found.
    QTest::newRow("glob and regular expression signs are text")
        << M::Contains << QStringLiteral("Ä*?[].^$") << QStringList{"xä*?[].^$y"};
}

void SearchFilterTest::typedTextMatches()
{
    QFETCH(M, match);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    TestDatabase db;
    // Every row searches the same set of names, chosen to contain wildcards, backslashes, quotes
    // and pattern signs.
    for (const char* name :
         {"a_b", "axb", "a\\b", "path c:\\", "50% off", "50 x off", "O'Brien", "xä*?[].^$y", "xä*x[]-^$y"})
        db.addClient(QString::fromUtf8(name), QStringLiteral("Acme"));
    QCOMPARE(namesFound(one(F::ClientName, match, {typed})), found);
}

void SearchFilterTest::everyAlphabetsCases_data()
{
    QTest::addColumn<F>("field");
    QTest::addColumn<M>("match");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("Latin with diacritics, short")
        << F::ClientName << M::Contains << QStringLiteral("ä") << QStringList{"Ärzte Verbund", "ärztin"};
    QTest::newRow("Latin with diacritics, indexed")
        << F::ClientName << M::Contains << QStringLiteral("ärzte") << QStringList{"Ärzte Verbund"};
    QTest::newRow("accents count") << F::ClientName << M::Contains << QStringLiteral("ARZT") << QStringList{"Arzt"};
    QTest::newRow("Polish ł") << F::ClientName << M::Prefix << QStringLiteral("łukasz")
                              << QStringList{"ŁUKASZ Nowak", "Łukasz"};
    // The typed text ends in σ, yet it finds names ending in ς and Σ. The accented name is not
    // found.
    QTest::newRow("Greek, final sigma too")
        << F::ClientName << M::Contains << QStringLiteral("σοφοσ") << QStringList{"ΣΟΦΟΣ Ltd", "σοφος"};
    QTest::newRow("Cyrillic") << F::ClientName << M::Prefix << QStringLiteral("дмитрий")
                              << QStringList{"ДМИТРИЙ", "Дмитрий Петров"};
    // İ finds only itself, and the next row shows plain "ist" finds neither İ nor ı.
    QTest::newRow("Turkish: dotted İ only itself")
        << F::ClientName << M::Prefix << QStringLiteral("İst") << QStringList{"İstanbul Tekstil"};
    QTest::newRow("Turkish: i and I, not İ or ı")
        << F::ClientName << M::Prefix << QStringLiteral("ist") << QStringList{"ISTANBUL", "istanbul"};
    QTest::newRow("Turkish: dotless ı only itself")
        << F::ClientName << M::Contains << QStringLiteral("ıs") << QStringList{"ıspanak"};
    // Neither the long s nor the plain s matches the other, so "Messe" is not found.
    QTest::newRow("long s stays apart from s")
        << F::ClientName << M::Contains << QStringLiteral("ſ") << QStringList{"Meſſe"};
    // The name listed is the client whose e-mail holds the text.
    QTest::newRow("e-mail beyond ASCII") << F::Email << M::Contains << QStringLiteral("MÜLLER@")
                                         << QStringList{"Ärzte Verbund"};
    // Finds the client whose company starts with Ö, by that client's name.
    QTest::newRow("company prefix from a letter beyond ASCII")
        << F::Company << M::Prefix << QStringLiteral("öl") << QStringList{"ŁUKASZ Nowak"};
    // The typed text spans two words and still matches the comment, whatever the case of each
    // word.
    QTest::newRow("comments, any case") << F::Comments << M::Contains << QStringLiteral("ПРИВЕТ мир")
                                        << QStringList{"Дмитрий Петров"};
    QTest::newRow("designation prefix") << F::Designation << M::Prefix << QStringLiteral("ÉQ") << QStringList{"Łukasz"};
}

void SearchFilterTest::everyAlphabetsCases()
{
    QFETCH(F, field);
    QFETCH(M, match);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    TestDatabase db;
    // Adds a client, then sets the optional columns in a separate update, with empty text for any
    // column not given.
    const auto add = [&](const char* name, const char* company, const char* email = "", const char* comments = "",
                         const char* designation = "") {
        const qint64 id = db.addClient(QString::fromUtf8(name), QString::fromUtf8(company));
        db.execute(
            QStringLiteral("update ClientDetails set Email = ?, Comments = ?, Designation = ? where ClientID = ?"),
            {QString::fromUtf8(email), QString::fromUtf8(comments), QString::fromUtf8(designation), id});
    };
    add("Ärzte Verbund", "Praxis", "dr.müller@ärzte.example");
    add("ärztin", "Praxis");
    add("Arzt", "Praxis");
    add("ŁUKASZ Nowak", "Öl und Gas");
    add("Łukasz", "Acme", "", "", "Équipe");
    add("σοφος", "Acme");
    add("ΣΟΦΟΣ Ltd", "Acme");
    add("Σοφός", "Acme");
    add("ДМИТРИЙ", "Acme");
    add("Дмитрий Петров", "Acme", "", "Сказал: привет МИР!");
    add("İstanbul Tekstil", "Acme");
    add("ISTANBUL", "Acme");
    add("istanbul", "Acme");
    add("ıspanak", "Acme");
    add("Meſſe", "Acme");
    add("Messe", "Acme");
    // Each row searches the same sixteen clients.
    QCOMPARE(namesFound(one(field, match, {typed})), found);
}

namespace {

// Whether the stored text matches the typed one by the program's rules, worked out
// here with Qt's own case folding rather than any pattern.
bool matchesByFolding(const QString& text, M match, const QString& typed)
{
    // Prefix and Suffix map to startsWith and endsWith. Every other match, Contains included, is
    // treated as contains.
    switch (match) {
    case M::Prefix:
        return text.startsWith(typed, Qt::CaseInsensitive);
    case M::Suffix:
        return text.endsWith(typed, Qt::CaseInsensitive);
    default:
        return text.contains(typed, Qt::CaseInsensitive);
    }
}

} // namespace

void SearchFilterTest::indexedSearchesFindWhatAScanFinds()
{
    // Random words over a few alphabets, mixed cases, searched for with and without an
    // index serving the search: what each search finds must be what folding finds.
    const QStringList letters = QStringLiteral("a A ä Ä o O ö Ö s S ß σ Σ ς д Д ж Ж i I ı İ ł Ł é É").split(u' ');
    // A fixed seed gives the same words on every run, so a failure can be repeated.
    QRandomGenerator random(20261213);
    const auto word = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += letters.at(random.bounded(letters.size()));
        return text;
    };
    TestDatabase db;
    QStringList names;
    for (int i = 0; i < 300; ++i) {
        // The appended number keeps every name distinct.
        const QString name = word(2) + u' ' + word(3 + random.bounded(4)) + QString::number(i);
        names << name;
        db.addClient(name, word(4));
    }
    struct Case {
        M match;
        QString typed;
    };
    std::vector<Case> cases;
    // Every third case is a prefix search and the others are contains. Typed lengths cycle from 1
    // to 4, so searches both shorter than and at least one index piece are covered.
    for (int i = 0; i < 40; ++i)
        cases.push_back({i % 3 == 0 ? M::Prefix : M::Contains, word(1 + i % 4)});
    for (const Case& c : cases) {
        QStringList expected;
        for (const QString& name : std::as_const(names))
            if (matchesByFolding(name, c.match, c.typed))
                expected << name;
        expected.sort();
        // The typed text is printed on failure to identify the case.
        QVERIFY2(namesFound(one(F::ClientName, c.match, {c.typed})) == expected, qPrintable(c.typed));
    }
}

void SearchFilterTest::containsSearchesThroughTheIndex_data()
{
    QTest::addColumn<F>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");

    // Two letters are fewer than one three-letter index piece, yet the name is still found.
    QTest::newRow("two letters, shorter than a piece") << F::ClientName << "aB" << QStringList{"Ab"};
    QTest::newRow("one letter beyond ASCII") << F::ClientName << "É" << QStringList{"Renée Dupont"};
    QTest::newRow("accents and case") << F::Company << "CAFÉ" << QStringList{"Renée Dupont"};
    // "cafe" without the accent does not find "Café".
    QTest::newRow("an accent counts") << F::Company << "cafe" << QStringList{};
    QTest::newRow("case beyond ASCII in the comments") << F::Comments << "été" << QStringList{"Renée Dupont"};
    QTest::newRow("% typed is a wildcard") << F::ClientName << "100%sharma" << QStringList{"Priya 100% Sharma"};
    // Finds "Under_Score" but not "Under Score", so the underscore is literal.
    QTest::newRow("_ is only an underscore") << F::Company << "r_S" << QStringList{"Priya 100% Sharma"};
    QTest::newRow("a name search does not find the text in the comments")
        << F::ClientName << "Sharma" << QStringList{"Priya 100% Sharma"};
    // The text sits in this other client's comments, so only a comments search finds it.
    QTest::newRow("a comments search finds it there") << F::Comments << "SHARMA" << QStringList{"Karthik Rao"};
    // The words lie in two different columns of one client, and they do not join into one match.
    QTest::newRow("no match across two columns") << F::ClientName << "Rao Acme" << QStringList{};
    QTest::newRow("e-mail") << F::Email << "acme.ex" << QStringList{"Karthik Rao", "Priya 100% Sharma"};
    QTest::newRow("an edited row by its new text") << F::Company << "fresh name" << QStringList{"Edited Later"};
    QTest::newRow("an edited row not by its old text") << F::Company << "Old Name" << QStringList{};
    // The deleted client's comment also holds "references", but only the two remaining clients are
    // found.
    QTest::newRow("a deleted row") << F::Comments << "references" << QStringList{"Karthik Rao", "Plain Under"};
    QTest::newRow("a designation") << F::Designation << "manag" << QStringList{"Karthik Rao"};
}

// Each search must find what reading every row would: the index only narrows the rows
// the match is checked on.
void SearchFilterTest::containsSearchesThroughTheIndex()
{
    QFETCH(F, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    TestDatabase db;
    const auto add = [&](const QString& name, const QString& company, const QString& designation, const QString& email,
                         const QString& comments) {
        // Each client is added with name and company, then given its other columns in a separate
        // update.
        const qint64 id = db.addClient(name, company);
        db.execute("update ClientDetails set Designation = ?, Email = ?, Comments = ? where ClientID = ?",
                   {designation, email, comments, id});
        return id;
    };
    add("Ab", "Zed Co", "CTO", "ab@x.example", "short");
    add("Renée Dupont", "Café Müller", "Directrice", "renee@cafe.example", "Prefers ÉTÉ meetings");
    add("Priya 100% Sharma", "Under_Score Ltd", "Sales Head", "priya_s@acme.example", "Discount of 50% agreed");
    add("Plain Under", "Under Score Inc", "Buyer", "plain@under.example", "wants references");
    add("Karthik Rao", "Acme Blue", "IT Manager", "k.rao@acme.example", "Asked about Sharma's references");
    // These two identifiers are kept because the update and delete below need them, and those
    // steps test that the index follows changes.
    const qint64 edited = add("Edited Later", "Old Name Co", "Buyer", "e@old.example", "old notes");
    const qint64 deleted = add("Deleted Soon", "Gone Co", "Buyer", "d@gone.example", "references given");
    db.execute("update ClientDetails set Company = ?, Comments = ? where ClientID = ?",
               {"Fresh Name Co", "new notes", edited});
    db.execute("delete from ClientDetails where ClientID = ?", {deleted});

    QCOMPARE(namesFound(one(field, M::Contains, {typed})), expected);
}

void SearchFilterTest::clientIdentifiers_data()
{
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<bool>("findsTheSecond");

    QTest::newRow("the identifier") << QVariant(qint64(2)) << true;
    QTest::newRow("written as a decimal") << QVariant(2.0) << true;
    QTest::newRow("a fraction") << QVariant(2.5) << false;
    QTest::newRow("negative") << QVariant(qint64(-2)) << false;
    // 2147483648 is one past the largest 32-bit signed value and finds nothing, as does every
    // value past that.
    QTest::newRow("just past the range") << QVariant(qint64(2147483648LL)) << false;
    QTest::newRow("far past the range") << QVariant(qint64(9223372036854775807LL)) << false;
    QTest::newRow("a huge decimal") << QVariant(1e300) << false;
}

void SearchFilterTest::clientIdentifiers()
{
    QFETCH(QVariant, typed);
    QFETCH(bool, findsTheSecond);
    TestDatabase db;
    db.addClient(QStringLiteral("first"), QStringLiteral("Acme"));
    // The second client must get identifier 2, so that the rows above can expect to find it.
    QCOMPARE(db.addClient(QStringLiteral("second"), QStringLiteral("Acme")), qint64(2));
    const QStringList found = namesFound(one(F::ClientId, M::Equals, {typed}));
    // Only the whole value 2, given as an integer or as 2.0, finds the second client.
    QCOMPARE(found, findsTheSecond ? QStringList{"second"} : QStringList{});
}

// Supplies main for the test without creating a GUI application. The moc include provides the
// Q_OBJECT code for the test class.
QTEST_GUILESS_MAIN(SearchFilterTest)
#include "test_search_filter.moc"
