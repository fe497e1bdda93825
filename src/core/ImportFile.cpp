#include "core/ImportFile.h"

#include <QStringDecoder>
#include <algorithm>
#include <csv.h>

namespace core {
namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";
const char kUtf16LeBom[] = "\xFF\xFE";
const char kUtf16BeBom[] = "\xFE\xFF";
const int kLinesForSeparator = 20;
const qsizetype kSeparatorSample = 64 * 1024;

bool hasUtf8Bom(const QByteArray& bytes)
{
    return bytes.startsWith(kUtf8Bom);
}

std::optional<FileEncoding> utf16ByBom(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf16LeBom))
        return FileEncoding::Utf16LE;
    if (bytes.startsWith(kUtf16BeBom))
        return FileEncoding::Utf16BE;
    return std::nullopt;
}

// Without its flag the decoder drops one byte order mark at the start and keeps any further ones.
QString decodeUtf16(const QByteArray& bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding);
    return decoder.decode(bytes);
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text)
    return !decoder.hasError();
}

// libcsv trims unquoted blanks; a tab is a separator in TSV files, never a blank.
int isCsvBlank(unsigned char c)
{
    return c == ' ' ? 1 : 0;
}

// Collects libcsv's fields and records, numbering each record by the line it starts on.
struct Collector {
    ImportTable table;
    QStringList cells;
    bool haveHeader = false;
    int recordStart = 0;
    bool betweenRecords = true;

    static void field(void* data, size_t length, void* self)
    {
        auto* c = static_cast<Collector*>(self);
        c->cells.append(
            restoreFormulaText(QString::fromUtf8(static_cast<const char*>(data), static_cast<qsizetype>(length))));
    }

    static void record(int, void* self)
    {
        auto* c = static_cast<Collector*>(self);
        if (isBlankRow(c->cells)) {
            // A spreadsheet writes a row left blank as separators alone; it is no client to refuse.
        } else if (!c->haveHeader) {
            c->table.header = c->cells;
            c->haveHeader = true;
        } else {
            c->table.rows.push_back({c->recordStart, c->cells});
        }
        c->cells.clear();
        c->betweenRecords = true;
    }
};

// Counts separators outside quotes on one line of text.
int countOutsideQuotes(QStringView line, QChar separator)
{
    int count = 0;
    bool quoted = false;
    for (QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == separator)
            ++count;
    }
    return count;
}

} // namespace

QString encodingCaption(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case FileEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case FileEncoding::Latin1:
        return QStringLiteral("Latin-1 (ISO 8859-1)");
    case FileEncoding::Utf16LE:
        return QStringLiteral("UTF-16 (little endian)");
    case FileEncoding::Utf16BE:
        return QStringLiteral("UTF-16 (big endian)");
    }
    return {};
}

FileEncoding detectEncoding(const QByteArray& bytes)
{
    if (const auto utf16 = utf16ByBom(bytes))
        return *utf16;
    if (hasUtf8Bom(bytes) || isValidUtf8(bytes))
        return FileEncoding::Utf8;
    return FileEncoding::Windows1252;
}

QString decodeText(const QByteArray& bytes, FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Utf8:
        return QString::fromUtf8(hasUtf8Bom(bytes) ? bytes.mid(3) : bytes);
    case FileEncoding::Latin1:
        return QString::fromLatin1(bytes);
    case FileEncoding::Windows1252: {
        QStringDecoder decoder("windows-1252");
        // A Qt without the code page tables still reads the letters of Western languages.
        return decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
    }
    case FileEncoding::Utf16LE:
        return decodeUtf16(bytes, QStringDecoder::Utf16LE);
    case FileEncoding::Utf16BE:
        return decodeUtf16(bytes, QStringDecoder::Utf16BE);
    }
    return {};
}

std::optional<QString> refuseAsText(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes == kUtf8Bom || bytes == kUtf16LeBom || bytes == kUtf16BeBom)
        return QStringLiteral("The file is empty.");
    // Every character of UTF-16 text in the Latin alphabet has a NUL byte.
    if (utf16ByBom(bytes))
        return std::nullopt;
    if (bytes.contains('\0'))
        return QStringLiteral("The file holds NUL bytes, so it is neither a text file nor an Excel workbook "
                              "(.xlsx). Save the sheet as CSV (comma or semicolon separated), as tab-separated "
                              "text or as an Excel workbook and choose that file.");
    return std::nullopt;
}

QChar detectSeparator(const QString& text)
{
    // The first lines are enough; a large file is not split whole.
    const QList<QStringView> lines =
        QStringView(text).left(kSeparatorSample).split(u'\n', Qt::SkipEmptyParts).mid(0, kLinesForSeparator);
    QChar best = u',';
    int bestScore = 0;
    for (QChar separator : {QChar(u','), QChar(u';'), QChar(u'\t')}) {
        // The header's count is the one every line should repeat; lines that do score.
        const int expected = lines.isEmpty() ? 0 : countOutsideQuotes(lines.first(), separator);
        if (expected == 0)
            continue;
        int score = 0;
        for (QStringView line : lines)
            if (countOutsideQuotes(line, separator) == expected)
                score += expected;
        if (score > bestScore) {
            bestScore = score;
            best = separator;
        }
    }
    return best;
}

QString separatorCaption(QChar separator)
{
    if (separator == u'\t')
        return QStringLiteral("Tab");
    if (separator == u';')
        return QStringLiteral("Semicolon (;)");
    return QStringLiteral("Comma (,)");
}

QString neutraliseFormula(const QString& text)
{
    if (!text.isEmpty() &&
        (text.front() == u'=' || text.front() == u'+' || text.front() == u'-' || text.front() == u'@'))
        return u'\'' + text;
    return text;
}

QString restoreFormulaText(const QString& text)
{
    if (text.size() > 1 && text.front() == u'\'' && neutraliseFormula(text.mid(1)).size() == text.size())
        return text.mid(1);
    return text;
}

bool isBlankRow(const QStringList& cells)
{
    return std::all_of(cells.cbegin(), cells.cend(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

ParsedTable parseTable(const QString& text, QChar separator)
{
    csv_parser parser;
    if (csv_init(&parser, 0) != 0)
        return {{}, QStringLiteral("Not enough memory to read the file.")};
    csv_set_delim(&parser, static_cast<unsigned char>(separator.toLatin1()));
    csv_set_space_func(&parser, isCsvBlank);

    Collector collector;
    const QByteArray bytes = text.toUtf8();
    QString failure;
    qsizetype start = 0;
    int line = 0;
    // Fed line by line so that each record knows the line it starts on.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        ++line;
        const QByteArrayView piece(bytes.constData() + start, end - start);
        if (collector.betweenRecords && !piece.trimmed().isEmpty()) {
            collector.recordStart = line;
            collector.betweenRecords = false;
        }
        if (csv_parse(&parser, piece.data(), static_cast<size_t>(piece.size()), Collector::field, Collector::record,
                      &collector) != static_cast<size_t>(piece.size())) {
            failure = QStringLiteral("The file could not be read at line %1: %2.")
                          .arg(line)
                          .arg(QString::fromLatin1(csv_strerror(csv_error(&parser))));
            break;
        }
        start = end;
    }
    // Tolerant parsing reads a quote that is never closed as running to the end of the
    // file; libcsv's parser is then still inside a quoted field (its state 2).
    const int insideField = 2;
    if (failure.isEmpty() && parser.quoted && parser.pstate == insideField)
        failure = QStringLiteral("A quoted value that starts on line %1 is never closed.").arg(collector.recordStart);
    if (failure.isEmpty() && csv_fini(&parser, Collector::field, Collector::record, &collector) != 0)
        failure = QStringLiteral("The file ends in the middle of a value.");
    csv_free(&parser);

    ParsedTable parsed{std::move(collector.table), failure};
    if (parsed.failure.isEmpty() && parsed.table.header.isEmpty())
        parsed.failure = QStringLiteral("The file is empty.");
    else if (parsed.failure.isEmpty() && parsed.table.rows.empty())
        parsed.failure = QStringLiteral("The file has a header line but no clients below it.");
    return parsed;
}

} // namespace core
