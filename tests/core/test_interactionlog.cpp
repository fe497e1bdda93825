/*
 * Tests the plain-text interaction log: the builders that format each kind of block, prependBlock,
 * which puts a new block on top of a stored log, withCrLf, which normalises line breaks, and
 * interleaveLogs, which merges two logs by their stamps. Each data-driven slot has a _data partner
 * that QTest runs first to fill named rows; the slot then fetches one row and compares. The local
 * helpers build whole logs through prependBlock, so the merge rows expect the same separators the
 * program writes.
 */
#include "core/InteractionLog.h"
#include "core/LogMerge.h"
#include "core/NewClientEntries.h"

#include <QTest>

using core::LogStamp;

namespace {

// Shared stamp for the layout rows: user, date and time are already formatted strings, and the
// expected texts show them copied into the header lines exactly as given.
const LogStamp kSales1{QStringLiteral("sales1"), QStringLiteral("12 Mar 2007"), QStringLiteral("10:41:07 AM")};

// The log as a user reads it: one string per line, joined with CR LF.
QString lines(const QStringList& parts)
{
    // No separator goes after the last part, so a trailing CR LF pair in the expected text needs
    // an empty string at the end of the list: {"a", "", ""} gives "a\r\n\r\n".
    return parts.join(QStringLiteral("\r\n"));
}

} // namespace

class InteractionLogTest : public QObject {
    Q_OBJECT
private slots:
    void addedClientThenOneInteractionByteForByte();
    void blockLayouts_data();
    void blockLayouts();
    void joining_data();
    void joining();
    void lineEndsBecomeCrLf_data();
    void lineEndsBecomeCrLf();
    void interleaving_data();
    void interleaving();
};

// A client added on 9 March 2007 and one interaction three days later, composed the
// way the add screen and the interaction dialog compose them.
void InteractionLogTest::addedClientThenOneInteractionByteForByte()
{
    // Only the follow-up date and time and the comment reach the log text: the name, company and
    // city id appear nowhere in the expected bytes below.
    core::NewClientEntries added;
    added.clientName = QStringLiteral("A. Buyer");
    added.company = QStringLiteral("Acme");
    added.cityId = 20;
    added.followUpDate = QDate(2007, 3, 12);
    added.followUpTime = QTime(10, 30);
    added.comments = QStringLiteral("Asked for a price list");
    // core::stampAt formats the time in 12-hour form without a leading zero and the day with two
    // digits: 15:07:45 on 9 March gives "09 Mar 2007" and "3:07:45 PM", as the expected text
    // shows.
    const LogStamp addedStamp = core::stampAt(QStringLiteral("sales1"), QDateTime(QDate(2007, 3, 9), QTime(15, 7, 45)));
    const QString firstLog = core::buildNewClient(added, addedStamp).comments;

    const LogStamp laterStamp =
        core::stampAt(QStringLiteral("sales1"), QDateTime(QDate(2007, 3, 12), QTime(10, 41, 7)));
    const QString block = core::commentBlock(laterStamp, QStringLiteral("Contacted"), QStringLiteral("15 Mar 2007"),
                                             QStringLiteral("11:00 AM"), QStringLiteral("Sent the price list"));

    // Newest block first. The two headers space their DATE and TIME labels differently, and each
    // block ends with one empty line.
    const QByteArray expected = "COMMENTS ADDED BY :sales1\r\n"
                                "DATE :  12 Mar 2007    TIME :  10:41:07 AM\r\n"
                                "STATUS : Contacted\r\n"
                                "Follow up date : 15 Mar 2007   Follow Up time : 11:00 AM\r\n"
                                "Sent the price list\r\n"
                                "\r\n"
                                "CLIENT ADDED BY :sales1\r\n"
                                "DATE :09 Mar 2007     TIME : 3:07:45 PM\r\n"
                                "Follow Up date: 12 Mar 2007    Follow Up Time : 10:30 AM\r\n"
                                "Asked for a price list\r\n"
                                "\r\n";
    // Comparing UTF-8 bytes rather than QStrings makes every CR LF and every padding space count.
    QCOMPARE(core::prependBlock(block, firstLog).toUtf8(), expected);
}

void InteractionLogTest::blockLayouts_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("expected");

    // The client-added block writes its comment as a fourth line and then adds its own empty line,
    // so an empty comment leaves three CR LF pairs after the follow-up line.
    QTest::newRow("client added, no comment: empty fourth line, three CR LF pairs at the end")
        << core::clientAddedBlock(kSales1, QStringLiteral("15 Mar 2007"), QStringLiteral("11:00 AM"), QString())
        << QStringLiteral("CLIENT ADDED BY :sales1\r\nDATE :12 Mar 2007     TIME : 10:41:07 AM\r\n"
                          "Follow Up date: 15 Mar 2007    Follow Up Time : 11:00 AM\r\n\r\n\r\n");
    QTest::newRow("client added, comment of several lines keeps its breaks")
        << core::clientAddedBlock(kSales1, QStringLiteral("15 Mar 2007"), QStringLiteral("11:00 AM"),
                                  QStringLiteral("first\r\nsecond\r\n\r\nfourth"))
        << lines({QStringLiteral("CLIENT ADDED BY :sales1"), QStringLiteral("DATE :12 Mar 2007     TIME : 10:41:07 AM"),
                  QStringLiteral("Follow Up date: 15 Mar 2007    Follow Up Time : 11:00 AM"), QStringLiteral("first"),
                  QStringLiteral("second"), QString(), QStringLiteral("fourth"), QString(), QString()});
    // Empty follow-up values leave the labels and their padding in place; nothing is dropped from
    // the line.
    QTest::newRow("client added, follow-up left without a value")
        << core::clientAddedBlock(kSales1, QString(), QString(), QStringLiteral("x"))
        << QStringLiteral("CLIENT ADDED BY :sales1\r\nDATE :12 Mar 2007     TIME : 10:41:07 AM\r\n"
                          "Follow Up date:     Follow Up Time : \r\nx\r\n\r\n");
    // Same header spacing as a comment block, but no comment line and no trailing break; event,
    // follow-up and merge blocks all end without a CR LF, unlike the client-added block.
    QTest::newRow("event: comment block without its comment line")
        << core::eventBlock(kSales1, QStringLiteral("Won"), QStringLiteral("15 Mar 2007"), QStringLiteral("11:00 AM"))
        << lines({QStringLiteral("EVENT CHANGED BY :sales1"),
                  QStringLiteral("DATE :  12 Mar 2007    TIME :  10:41:07 AM"), QStringLiteral("STATUS : Won"),
                  QStringLiteral("Follow up date : 15 Mar 2007   Follow Up time : 11:00 AM")});
    QTest::newRow("follow-up change") << core::followUpChangeBlock(kSales1, QStringLiteral("Interested"),
                                                                   QStringLiteral("20 Mar 2007"))
                                      << lines({QStringLiteral("EVENT CHANGED BY :sales1"),
                                                QStringLiteral("DATE :  12 Mar 2007    TIME :  10:41:07 AM"),
                                                QStringLiteral("STATUS : Interested"),
                                                QStringLiteral("New follow up date : 20 Mar 2007")});
    QTest::newRow("merge") << core::mergeBlock(kSales1, QStringLiteral("client 42 (B. Buyer, Acme)"))
                           << lines({QStringLiteral("CLIENTS MERGED BY :sales1"),
                                     QStringLiteral("DATE :  12 Mar 2007    TIME :  10:41:07 AM"),
                                     QStringLiteral("Merged in : client 42 (B. Buyer, Acme)")});

    // Quotes, apostrophes and colons in the stamp, status and comment are written unchanged, with
    // no escaping.
    const LogStamp odd{QStringLiteral("o'neil: \"boss\""), QStringLiteral("12 Mar 2007"),
                       QStringLiteral("10:41:07 AM")};
    QTest::newRow("quotes and colons written unchanged")
        << core::commentBlock(odd, QStringLiteral("Call 'back': 50%"), QStringLiteral("15 Mar 2007"),
                              QStringLiteral("11:00 AM"), QStringLiteral("He said: \"#1 price\" isn't final"))
        << lines({QStringLiteral("COMMENTS ADDED BY :o'neil: \"boss\""),
                  QStringLiteral("DATE :  12 Mar 2007    TIME :  10:41:07 AM"),
                  QStringLiteral("STATUS : Call 'back': 50%"),
                  QStringLiteral("Follow up date : 15 Mar 2007   Follow Up time : 11:00 AM"),
                  QStringLiteral("He said: \"#1 price\" isn't final")});
}

void InteractionLogTest::blockLayouts()
{
    QFETCH(QString, block);
    QFETCH(QString, expected);
    QCOMPARE(block, expected);
}

void InteractionLogTest::joining_data()
{
    // Rows list blocks oldest first; each one is put on top of the log built so far.
    QTest::addColumn<QStringList>("blocks"); // oldest first
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("expected");

    // prependBlock writes the block, an empty line ("\r\n\r\n"), then the old text, even when the
    // old text is empty.
    QTest::newRow("to an empty log") << QStringList{QStringLiteral("B1")} << QString() << QStringLiteral("B1\r\n\r\n");
    // An empty block adds nothing, not even a separator.
    QTest::newRow("empty block leaves the text")
        << QStringList{QString()} << QStringLiteral("old\r\n\r\n") << QStringLiteral("old\r\n\r\n");
    // Trace: "added\r\n\r\n" gets "first\r\n\r\n" in front, then "second\r\n\r\n" goes in front of
    // that.
    QTest::newRow("two in a row: later on top, one empty line between")
        << QStringList{QStringLiteral("first"), QStringLiteral("second")} << QStringLiteral("added\r\n\r\n")
        << QStringLiteral("second\r\n\r\nfirst\r\n\r\nadded\r\n\r\n");
}

void InteractionLogTest::joining()
{
    QFETCH(QStringList, blocks);
    QFETCH(QString, start);
    QFETCH(QString, expected);
    QString log = start;
    for (const QString& block : blocks)
        log = core::prependBlock(block, log);
    QCOMPARE(log, expected);
}

void InteractionLogTest::lineEndsBecomeCrLf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // A lone LF becomes CR LF, and a CR LF already present is kept, not doubled.
    QTest::newRow("line feeds") << QStringLiteral("a\nb\n") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("already CR LF") << QStringLiteral("a\r\n\r\nb") << QStringLiteral("a\r\n\r\nb");
    // Unicode paragraph and line separators also become CR LF.
    QTest::newRow("a text box's breaks") << QStringLiteral("a") + QChar::ParagraphSeparator + u'b' +
                                                QChar::LineSeparator + u'c'
                                         << QStringLiteral("a\r\nb\r\nc");
    // A CR not followed by LF stays as it is, as do other whitespace characters.
    QTest::newRow("a lone CR and other characters stay")
        << QStringLiteral("a\rb\u00a0\t") << QStringLiteral("a\rb\u00a0\t");
    // Trace: "\r\n" is kept, "\n" becomes "\r\n", the lone "\r" stays, and the final "\r\n" is
    // kept.
    QTest::newRow("mixed") << QStringLiteral("\r\n\n\r\r\n") << QStringLiteral("\r\n\r\n\r\r\n");
}

void InteractionLogTest::lineEndsBecomeCrLf()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QCOMPARE(core::withCrLf(text), stored);
}

namespace {

// Local helper, distinct from core::stampAt: it takes date and time text already formatted and
// always uses the user sales1.
LogStamp stampAt(const char* date, const char* time)
{
    return {QStringLiteral("sales1"), QLatin1String(date), QLatin1String(time)};
}

// Event block with empty follow-up fields, so only the stamp and status tell blocks apart.
QString eventAt(const char* date, const char* time, const char* status)
{
    return core::eventBlock(stampAt(date, time), QLatin1String(status), QString(), QString());
}

// Client-added block with empty follow-up fields; it ends with its own empty line, as the layout
// rows show.
QString addedAt(const char* date, const char* time, const char* comment)
{
    return core::clientAddedBlock(stampAt(date, time), QString(), QString(), QLatin1String(comment));
}

// A log as the program stores it: the oldest block as written, every later one put
// on top of it.
QString logOf(const QStringList& newestFirst)
{
    // The oldest block is taken as it is and every newer one is prepended with an empty line after
    // it. The list must not be empty. logOf({a12, a09}) is a12 + "\r\n\r\n" + a09.
    QString log = newestFirst.last();
    for (qsizetype i = newestFirst.size() - 2; i >= 0; --i)
        log = core::prependBlock(newestFirst.at(i), log);
    return log;
}

// Blocks one above the other with one empty line between them; the added block
// already ends with its own.
QString stacked(const QStringList& newestFirst)
{
    QString log;
    for (const QString& block : newestFirst) {
        // Adds the empty line only between blocks, and only if the text so far does not already
        // end with one, so a client-added block gets no second separator and the last block gets
        // none.
        if (!log.isEmpty() && !log.endsWith(QStringLiteral("\r\n\r\n")))
            log += QStringLiteral("\r\n\r\n");
        log += block;
    }
    return log;
}

} // namespace

void InteractionLogTest::interleaving_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");

    // Four blocks spread over two logs. Merged newest first, they run a12 (12 Mar), b11 (11 Mar),
    // b10 (10 Mar), a09 (9 Mar).
    const QString a12 = eventAt("12 Mar 2007", "10:00:00 AM", "A twelfth");
    const QString a09 = addedAt("09 Mar 2007", "9:00:00 AM", "A added");
    // b11's comment holds an empty line, yet the expected result keeps it in one piece, so an
    // empty line alone does not end a block.
    const QString b11 = core::commentBlock(stampAt("11 Mar 2007", "4:15:00 PM"), QStringLiteral("Hot"), QString(),
                                           QString(), QStringLiteral("line one\r\n\r\nafter an empty line"));
    const QString b10 = addedAt("10 Mar 2007", "8:00:00 AM", "B added");
    QTest::newRow("blocks of both by their stamps; a comment's empty line splits nothing")
        << logOf({a12, a09}) << logOf({b11, b10}) << stacked({a12, b11, b10, a09});

    const QString morning = eventAt("12 Mar 2007", "11:30:00 AM", "morning");
    const QString afternoon = eventAt("12 Mar 2007", "1:05:00 PM", "afternoon");
    // Times compare as times: 1:05 PM ranks after 11:30 AM, though "1" sorts before "11" as text.
    QTest::newRow("PM after AM of the same day, whatever the digits")
        << logOf({morning}) << logOf({afternoon}) << stacked({afternoon, morning});

    const QString february = eventAt("05 Feb 2007", "9:00:00 AM", "february");
    const QString january = eventAt("28 Jan 2007", "9:00:00 AM", "january");
    const QString lastYear = eventAt("30 Dec 2006", "9:00:00 AM", "last year");
    // Dates compare as dates: 05 Feb 2007, then 28 Jan 2007, then 30 Dec 2006, although their day
    // digits sort the other way as text.
    QTest::newRow("months and years in order, not as text")
        << logOf({february, lastYear}) << logOf({january}) << stacked({february, january, lastYear});

    const QString sameA = eventAt("12 Mar 2007", "10:00:00 AM", "same A");
    const QString sameB = eventAt("12 Mar 2007", "10:00:00 AM", "same B");
    // On equal stamps the block from the first argument goes above the one from the second.
    QTest::newRow("equal stamps: the first log's block first")
        << logOf({sameA}) << logOf({sameB}) << stacked({sameA, sameB});

    const QString typed = QStringLiteral("typed before the blocks were stamped");
    // Text without a stamp at the top of the second log is placed just above b11, the block under
    // it, wherever that block lands.
    QTest::newRow("unstamped text on top of a log goes with the block below it")
        << logOf({a12, a09}) << logOf({typed, b11, b10}) << stacked({a12, typed, b11, b10, a09});
    // Text without a stamp below b11 follows b11 and comes before b10.
    QTest::newRow("unstamped text below a block stays with that block")
        << logOf({a12, a09}) << logOf({b11, typed, b10}) << stacked({a12, b11, typed, b10, a09});
    // A log with no stamp at all goes below every stamped block.
    QTest::newRow("a log without any stamp goes below the other")
        << logOf({typed}) << logOf({a12, a09}) << stacked({a12, a09, typed});

    // An empty second log returns the first unchanged, with no separator added.
    QTest::newRow("an empty log leaves the other as it was, byte for byte")
        << logOf({a12, a09}) << QString() << logOf({a12, a09});
}

void InteractionLogTest::interleaving()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    // Argument order matters: it decides ties between equal stamps.
    QCOMPARE(core::interleaveLogs(first, second), expected);
}

// QTEST_MAIN supplies main(). The .moc include after it is needed because this .cpp declares the
// Q_OBJECT class.
QTEST_MAIN(InteractionLogTest)
#include "test_interactionlog.moc"
