/*
 * Composes the fixed-layout text blocks of a client's interaction log and puts new blocks on top
 * of the stored log. The heading-based blocks all start with stampLines. The interaction blocks
 * then add a status line and a follow-up line through interactionHead. The client-added block is
 * written out separately, with its own spacing and a trailing empty line. withCrLf turns typed
 * text into CR LF lines before it goes into a log.
 */
#include "core/InteractionLog.h"

namespace core {
namespace {

// The first two lines shared by the comment, event and follow-up change blocks.
QString stampLines(const QString& heading, const LogStamp& stamp)
{
    // The heading runs straight into the user name with no space between them, and four spaces
    // separate the date from "TIME :".
    return heading + stamp.user + kCrLf + QStringLiteral("DATE :  ") + stamp.date + QStringLiteral("    ") +
           QStringLiteral("TIME :  ") + stamp.time + kCrLf;
}

QString interactionHead(const QString& heading, const LogStamp& stamp, const QString& status,
                        const QString& followUpDate, const QString& followUpTime)
{
    // The follow-up line ends without CR LF: commentBlock adds one before the comment, while
    // eventBlock leaves the block ending there.
    return stampLines(heading, stamp) + QStringLiteral("STATUS : ") + status + kCrLf +
           QStringLiteral("Follow up date : ") + followUpDate + QStringLiteral("   Follow Up time : ") + followUpTime;
}

} // namespace

QString clientAddedBlock(const LogStamp& stamp, const QString& followUpDate, const QString& followUpTime,
                         const QString& comment)
{
    // The spacing differs from stampLines: no space after "DATE :" and five spaces before "TIME
    // :". LogMerge's stamp pattern accepts both layouts.
    return QStringLiteral("CLIENT ADDED BY :") + stamp.user + kCrLf + QStringLiteral("DATE :") + stamp.date +
           QStringLiteral("     TIME : ") + stamp.time + kCrLf + QStringLiteral("Follow Up date: ") + followUpDate +
           QStringLiteral("    Follow Up Time : ") + followUpTime + kCrLf + comment + kCrLf + kCrLf;
}

QString commentBlock(const LogStamp& stamp, const QString& status, const QString& followUpDate,
                     const QString& followUpTime, const QString& comment)
{
    return interactionHead(QStringLiteral("COMMENTS ADDED BY :"), stamp, status, followUpDate, followUpTime) + kCrLf +
           comment;
}

QString eventBlock(const LogStamp& stamp, const QString& status, const QString& followUpDate,
                   const QString& followUpTime)
{
    return interactionHead(QStringLiteral("EVENT CHANGED BY :"), stamp, status, followUpDate, followUpTime);
}

QString followUpChangeBlock(const LogStamp& stamp, const QString& status, const QString& newFollowUpDate)
{
    return stampLines(QStringLiteral("EVENT CHANGED BY :"), stamp) + QStringLiteral("STATUS : ") + status + kCrLf +
           QStringLiteral("New follow up date : ") + newFollowUpDate;
}

QString mergeBlock(const LogStamp& stamp, const QString& mergedClient)
{
    return stampLines(QStringLiteral("CLIENTS MERGED BY :"), stamp) + QStringLiteral("Merged in : ") + mergedClient;
}

QString withCrLf(const QString& text)
{
    QString result;
    // Reserves room for about one added CR per 16 characters; the string still grows if more are
    // needed.
    result.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // CR LF is checked first and both characters are consumed, so it yields one CR LF, not
        // two. "a\r\nb" and "a\nb" both become "a\r\nb", while "a\rb" stays as it is.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            result += kCrLf;
            ++i;
        } else if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            result += kCrLf;
        } else {
            result += c;
        }
    }
    return result;
}

QString prependBlock(const QString& block, const QString& log)
{
    if (block.isEmpty())
        return log;
    // The two CR LF pairs leave one empty line between the new block and the old log, even when
    // the old log is empty.
    return block + kCrLf + kCrLf + log;
}

} // namespace core
