#pragma once

#include <QString>

namespace core {

// The interaction log of a client: stamped blocks, newest first, lines ended by CR LF,
// one empty line between blocks. Blocks are composed from texts already formatted
// (dates as "dd MMM yyyy", follow-up times as "hh:mm AM"); nothing is trimmed or escaped.

inline const QString kCrLf = QStringLiteral("\r\n");

// Who wrote a block, and when.
struct LogStamp {
    QString user;
    QString date; // "09 Mar 2007"
    QString time; // "3:07:45 PM"
};

// The first block of every log; it ends with CR LF CR LF after the comment.
QString clientAddedBlock(const LogStamp& stamp, const QString& followUpDate, const QString& followUpTime,
                         const QString& comment);
// A recorded interaction with a comment.
QString commentBlock(const LogStamp& stamp, const QString& status, const QString& followUpDate,
                     const QString& followUpTime, const QString& comment);
// A recorded interaction without a comment.
QString eventBlock(const LogStamp& stamp, const QString& status, const QString& followUpDate,
                   const QString& followUpTime);
// A changed follow-up date saved from the details panel.
QString followUpChangeBlock(const LogStamp& stamp, const QString& status, const QString& newFollowUpDate);

// Two clients merged into this one: names the client merged in, whose log now
// stands among this one's.
QString mergeBlock(const LogStamp& stamp, const QString& mergedClient);

// The text with CR LF for every line end: LF, CR LF, and the line and paragraph
// breaks of a text box's document. A lone CR stays as it is.
QString withCrLf(const QString& text);

// New log = block, CR LF CR LF, old log; an empty block leaves the log as it was.
QString prependBlock(const QString& block, const QString& log);

} // namespace core
