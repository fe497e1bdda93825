/*
 * Reads one worksheet of an xlsx workbook held in memory into an ImportTable. Archive opens the
 * zip bytes with libzip and unpacks parts by name. readWorkbook follows the package relationships
 * to the workbook part, its sheets and its date system. The shared strings and cell formats are
 * then read once, and CellReader turns each cell element into the text the sheet shows, with
 * numberCellText rendering dates, times and zero-padded numbers. readSheetRows places cells by
 * their column letters, tableOf takes the first non-blank row as the header, and each failure
 * comes back as a message that suggests saving the sheet as CSV.
 */
#include "core/ImportWorkbook.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QTime>
#include <QXmlStreamReader>
#include <cmath>
#include <optional>
#include <vector>
#include <zip.h>

namespace core {
namespace {

// A part larger than this unpacked is a damaged file or a zip bomb, not a client list.
const zip_uint64_t kLargestPart = 1ULL << 30;
const QString kSaveAsCsv = QStringLiteral("Save the sheet as CSV (comma or semicolon separated) and choose that file.");
// No client list is wider; a cell far to the right is a damaged file that would fill the memory.
const int kWidestSheet = 1024;
// The last day a sheet can show: 31 Dec 9999.
const double kLastSerialDay = 2958465;

// The zip archive a workbook is, read from memory.
class Archive {
public:
    // The buffer source is created with freep 0, so it reads the caller's bytes in place and the
    // QByteArray must outlive the Archive. When the open fails, the zip does not own the source,
    // so it is freed here.
    explicit Archive(const QByteArray& bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        if (source) {
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!m_zip)
                zip_source_free(source);
        }
        // One error structure collects the reason from whichever of the two steps failed.
        if (!m_zip)
            m_failure = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
    }
    ~Archive()
    {
        // zip_discard closes the archive without writing anything back, which fits its read-only
        // opening.
        if (m_zip)
            zip_discard(m_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    const QString& failure() const { return m_failure; }

    // The unpacked part, or nothing (with failure() saying why) when it is missing or damaged.
    std::optional<QByteArray> read(const QString& name)
    {
        // The size is taken from the directory before anything is unpacked, so a part claiming
        // more than kLargestPart is refused without allocating memory for it.
        const QByteArray path = name.toUtf8();
        zip_stat_t stat;
        zip_stat_init(&stat);
        // An entry without a recorded size is treated as missing, because the buffer is sized from
        // that value.
        if (zip_stat(m_zip, path.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            m_failure = QStringLiteral("The part %1 is missing.").arg(name);
            return std::nullopt;
        }
        if (stat.size > kLargestPart) {
            m_failure = QStringLiteral("The part %1 is too large.").arg(name);
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen(m_zip, path.constData(), 0);
        if (!file) {
            m_failure = QString::fromUtf8(zip_strerror(m_zip));
            return std::nullopt;
        }
        QByteArray content(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(file, content.data(), stat.size);
        // A read shorter than the recorded size, as a damaged entry gives, fails the whole part.
        if (got != static_cast<zip_int64_t>(stat.size)) {
            m_failure = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            return std::nullopt;
        }
        zip_fclose(file);
        return content;
    }

    // Unlike read, this leaves failure() untouched, so optional parts can be probed without
    // setting a message.
    bool has(const QString& name) const { return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0; }

private:
    zip_t* m_zip = nullptr;
    QString m_failure;
};

// Excel writes characters XML cannot hold (and underscores that would look like one) as _xHHHH_.
QString unescapeText(const QString& text)
{
    // Most text holds no escape, so it is returned without running the expression.
    if (!text.contains(QStringLiteral("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString result;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        // Each escape becomes one UTF-16 unit. For example, "A_x000D_B" becomes A, a carriage
        // return, then B.
        result += QChar(static_cast<char16_t>(match.captured(1).toUShort(nullptr, 16)));
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// The text of a rich or plain string element (<si>, <is>): its runs' texts without
// the phonetic guides written above East Asian words.
QString readStringItem(QXmlStreamReader& xml)
{
    // The reader stops at the end element that has the same name as the start element, so the
    // caller resumes after the closing si or is.
    const QString element = xml.name().toString();
    QString text;
    // Counts the rPh elements currently open, so any t text inside one is skipped.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == element)
                break;
        }
    }
    return unescapeText(text);
}

QString relationshipId(const QXmlStreamAttributes& attributes)
{
    // The sheet's id attribute is recognised by having a prefix of any kind, rather than by
    // checking its namespace.
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == u"id" && !attribute.prefix().isEmpty())
            return attribute.value().toString();
    return {};
}

// A part's relationships: id to the target's path inside the archive, and type to path.
struct Relationships {
    QHash<QString, QString> byId;
    QHash<QString, QString> byType; // the last word of the type, e.g. "sharedStrings"
};

// For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part has no slash,
// so it gives "_rels/.rels", the package's own relationships.
QString relationshipsPath(const QString& part)
{
    const int slash = static_cast<int>(part.lastIndexOf(u'/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A missing or unreadable relationships part gives empty maps, not an error. A target that starts
// with "/" is taken from the archive root; any other target is resolved against the part's folder,
// with cleanPath handling "..". For example, "worksheets/sheet1.xml" from "xl/workbook.xml"
// becomes "xl/worksheets/sheet1.xml".
Relationships readRelationships(Archive& archive, const QString& part)
{
    Relationships relationships;
    const QString path = relationshipsPath(part);
    if (!archive.has(path))
        return relationships;
    const std::optional<QByteArray> xmlBytes = archive.read(path);
    if (!xmlBytes)
        return relationships;
    const QString folder = part.left(part.lastIndexOf(u'/') + 1);
    QXmlStreamReader xml(*xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // External targets lie outside the archive, so they are left out of both maps.
        if (attributes.value(QStringLiteral("TargetMode")) == u"External")
            continue;
        QString target = attributes.value(QStringLiteral("Target")).toString();
        target = target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(folder + target);
        relationships.byId.insert(attributes.value(QStringLiteral("Id")).toString(), target);
        const QString type = attributes.value(QStringLiteral("Type")).toString();
        // When several relationships share a type, the last one read wins.
        relationships.byType.insert(type.mid(type.lastIndexOf(u'/') + 1), target);
    }
    return relationships;
}

struct Sheet {
    QString name;
    QString path;
};

struct Workbook {
    std::vector<Sheet> sheets;
    bool dates1904 = false;
    Relationships parts;
    QString failure;
};

Workbook readWorkbook(Archive& archive)
{
    Workbook workbook;
    // The main part is found through the package's officeDocument relationship, falling back to
    // xl/workbook.xml when there is none.
    const QString part = readRelationships(archive, QString())
                             .byType.value(QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml"));
    const std::optional<QByteArray> xmlBytes = archive.read(part);
    if (!xmlBytes) {
        workbook.failure = archive.failure();
        return workbook;
    }
    workbook.parts = readRelationships(archive, part);
    QXmlStreamReader xml(*xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const auto date1904 = attributes.value(QStringLiteral("date1904"));
            // The flag is read as the XML boolean, so both "1" and "true" mean the 1904 date
            // system.
            workbook.dates1904 = date1904 == u"1" || date1904 == u"true";
        } else if (xml.name() == u"sheet") {
            // Sheets keep the workbook's order, which gives the index that readWorkbookSheet
            // takes. A sheet whose id names no relationship gets an empty path.
            workbook.sheets.push_back({attributes.value(QStringLiteral("name")).toString(),
                                       workbook.parts.byId.value(relationshipId(attributes))});
        }
    }
    if (xml.hasError())
        workbook.failure = xml.errorString();
    else if (workbook.sheets.empty())
        workbook.failure = QStringLiteral("The workbook has no sheets.");
    return workbook;
}

// The workbook's part of that type (shared strings, styles), when it has one.
std::optional<QByteArray> readPartOfType(Archive& archive, const Workbook& workbook, const QString& type)
{
    // A part that is absent is not an error; has is checked first so that read leaves no failure
    // behind.
    const QString path = workbook.parts.byType.value(type);
    if (path.isEmpty() || !archive.has(path))
        return std::nullopt;
    return archive.read(path);
}

// Cells refer to shared strings by their position, so the list keeps every si in order, empty ones
// included.
QStringList readSharedStrings(Archive& archive, const Workbook& workbook)
{
    QStringList strings;
    const std::optional<QByteArray> xmlBytes = readPartOfType(archive, workbook, QStringLiteral("sharedStrings"));
    if (!xmlBytes)
        return strings;
    QXmlStreamReader xml(*xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            strings << readStringItem(xml);
    }
    return strings;
}

// The format codes Excel knows by number alone that matter here: whole numbers,
// dates and times.
QString builtInFormat(int id)
{
    // Used when a style names a format ID that has no numFmt of its own. Any ID not listed gives
    // an empty code, and such a number is shown plainly.
    switch (id) {
    case 1:
        return QStringLiteral("0");
    case 14:
        return QStringLiteral("m/d/yyyy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("m/d/yyyy h:mm");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    default:
        return {};
    }
}

// The format code of each cell style, by the style's number (a cell's "s").
QStringList readCellFormats(Archive& archive, const Workbook& workbook)
{
    // Indices follow the order of xf elements inside cellXfs only, so cellStyleXfs entries do not
    // shift them. The schema places numFmts before cellXfs, so each custom code is known by the
    // time its xf is met, and it overrides the built-in code of the same ID.
    QStringList formats;
    const std::optional<QByteArray> xmlBytes = readPartOfType(archive, workbook, QStringLiteral("styles"));
    if (!xmlBytes)
        return formats;
    QHash<int, QString> codes;
    bool inCellStyles = false;
    QXmlStreamReader xml(*xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"cellXfs")
            inCellStyles = false;
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"numFmt") {
            codes.insert(attributes.value(QStringLiteral("numFmtId")).toInt(),
                         attributes.value(QStringLiteral("formatCode")).toString());
        } else if (xml.name() == u"cellXfs") {
            inCellStyles = true;
        } else if (inCellStyles && xml.name() == u"xf") {
            const int id = attributes.value(QStringLiteral("numFmtId")).toInt();
            formats << codes.value(id, builtInFormat(id));
        }
    }
    return formats;
}

// "B7" to column 1; nothing when the reference has no letters.
std::optional<int> columnOf(QStringView reference)
{
    // Counts letters as base 26 with A as 1, and stops at the first character that is not a
    // capital letter. For example, "AB12" gives 1*26+2 = 28, which is returned zero-based as 27.
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
        // More than three letters is refused as not being a reference.
        if (++letters > 3)
            return std::nullopt;
    }
    if (letters == 0)
        return std::nullopt;
    return column - 1;
}

// What the sheet shows a cell as; libxlsxwriter and spreadsheet programs write
// texts as shared ("s") or inline strings, numbers and dates as numbers.
struct CellReader {
    const QStringList& shared;
    const QStringList& formats;
    bool dates1904 = false;

    // Reads the reader on to the cell's closing element, so readSheetRows's loop resumes after the
    // cell.
    QString read(QXmlStreamReader& xml) const
    {
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString type = attributes.value(QStringLiteral("t")).toString();
        const int style = attributes.value(QStringLiteral("s")).toInt();
        QString value;
        QString inlineText;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"v")
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.isStartElement() && xml.name() == u"is")
                inlineText = readStringItem(xml);
            else if (xml.isEndElement() && xml.name() == u"c")
                break;
        }
        if (type == u"inlineStr")
            return inlineText;
        if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            // A shared index that is not a number, or that lies outside the list, gives empty
            // text.
            return ok && index >= 0 && index < shared.size() ? shared[index] : QString();
        }
        if (type == u"str" || type == u"e")
            return unescapeText(value);
        if (type == u"b")
            return value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == u"d") {
            const QDateTime when = QDateTime::fromString(value, Qt::ISODate);
            // An ISO date-time at midnight is shown as its date alone; any other valid or invalid
            // value is returned as written.
            if (when.isValid() && when.time() == QTime(0, 0))
                return when.date().toString(Qt::ISODate);
            return value;
        }
        // With no type or any other type, the value is taken as a number and formatted by the
        // cell's style. A value that does not parse as a number is returned as written.
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return value;
        return numberCellText(number, style >= 0 && style < formats.size() ? formats[style] : QString(), dates1904);
    }
};

struct SheetRow {
    int number = 0;
    QStringList cells;
};

// A row without r takes the next number after the previous row. A cell without r goes after the
// row's last cell. Empty texts are skipped without padding, so they never lengthen a row. A cell
// placed at kWidestSheet or beyond stops the whole read with a message. For example, cell C5 in a
// row that holds one value pads the row to three cells.
QString readSheetRows(QXmlStreamReader& xml, const CellReader& cells, std::vector<SheetRow>& rows)
{
    int rowNumber = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const int given = xml.attributes().value(QStringLiteral("r")).toInt();
            rowNumber = given > 0 ? given : rowNumber + 1;
            rows.push_back({rowNumber, {}});
        } else if (xml.name() == u"c" && !rows.empty()) {
            QStringList& row = rows.back().cells;
            const std::optional<int> column = columnOf(xml.attributes().value(QStringLiteral("r")));
            const int at = column ? *column : static_cast<int>(row.size());
            if (at >= kWidestSheet)
                return QStringLiteral("row %1 has values beyond column %2").arg(rowNumber).arg(kWidestSheet);
            const QString text = cells.read(xml);
            if (text.isEmpty())
                continue;
            while (row.size() <= at)
                row << QString();
            row[at] = text;
        }
    }
    return xml.hasError() ? xml.errorString() : QString();
}

// Blank rows are dropped wherever they are. Each row keeps its sheet row number as its line, so
// refusals point at the row the user sees. The rows' cells are moved out, so the rows are left
// emptied.
ImportTable tableOf(std::vector<SheetRow>& rows)
{
    ImportTable table;
    bool haveHeader = false;
    for (SheetRow& row : rows) {
        if (isBlankRow(row.cells))
            continue;
        if (!haveHeader) {
            table.header = std::move(row.cells);
            haveHeader = true;
            continue;
        }
        // A sheet leaves out empty cells at a row's end; a text file would have written them.
        while (row.cells.size() < table.header.size())
            row.cells << QString();
        table.rows.push_back({row.number, std::move(row.cells)});
    }
    return table;
}

QString cannotRead(const QString& detail)
{
    return QStringLiteral("The workbook cannot be read (%1). ").arg(detail) + kSaveAsCsv;
}

// What the format code shows: a date, a time of day, both, or a number padded with
// zeros to a width ("00000" for postcodes).
struct FormatLook {
    bool date = false;
    bool time = false;
    int zeroWidth = 0;
};

// Walks the first section of the code, skipping quoted text, escaped characters and bracketed
// parts. For example, "dd/mm/yyyy" is a date; "h:mm" is a time with m read as minutes; "mmm-yy" is
// a date through its y; "00000" gives zeroWidth 5.
FormatLook lookOf(const QString& formatCode)
{
    FormatLook look;
    // The first section is the one for positive numbers, which dates are.
    const QString code = formatCode.section(u';', 0, 0);
    // Any character other than 0, even one inside quotes, clears onlyZeros.
    bool onlyZeros = !code.isEmpty();
    bool month = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (c != u'0')
            onlyZeros = false;
        // Text in quotes is literal, so the scan jumps to the closing quote, or to the end when
        // there is none.
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // [h], [mm], [ss] count hours, minutes, seconds; other brackets are colours and locales.
            if (!inside.isEmpty() && inside.count(inside.front()) == inside.size() &&
                QStringLiteral("hms").contains(inside.front()))
                look.time = true;
            i = end < 0 ? code.size() : end;
        } else if (c == u'd' || c == u'y') {
            look.date = true;
        } else if (c == u'h' || c == u's') {
            look.time = true;
        } else if (c == u'm') {
            month = true;
        }
    }
    // "m" alone is a month; beside hours or seconds it counts minutes.
    if (month && !look.time)
        look.date = true;
    if (onlyZeros)
        look.zeroWidth = static_cast<int>(code.size());
    return look;
}

// In the 1904 system, day 0 is the base day itself. In the 1900 system, days below 60 count from a
// base one day later than days above 60. As a result, days 59 and 61 are consecutive calendar
// days, and day 60 has no date.
std::optional<QDate> serialDate(double days, bool dates1904)
{
    if (dates1904)
        return QDate(1904, 1, 1).addDays(static_cast<qint64>(days));
    // Day 60 is 29 February 1900, a day that never was but that the first spreadsheets
    // counted; every sheet since counts it too.
    if (days < 1 || days == 60)
        return std::nullopt;
    return days < 60 ? QDate(1899, 12, 31).addDays(static_cast<qint64>(days))
                     : QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
}

std::optional<QString> dateText(double value, const FormatLook& look, bool dates1904)
{
    // The test is written negated so that NaN also fails it; out-of-range values then fall back to
    // a plain number.
    if (!(value >= 0 && value <= kLastSerialDay))
        return std::nullopt;
    double days = std::floor(value);
    // The fraction of a day becomes seconds: 0.75 gives 64800, which is 18:00. A fraction that
    // rounds to 86400 moves the value to the next day at 00:00.
    qint64 seconds = std::llround((value - days) * 86400);
    if (seconds == 86400) {
        days += 1;
        seconds = 0;
    }
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    // Seconds are shown only when the time is not a whole minute.
    const QString timeText = time.toString(seconds % 60 == 0 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    // A time-only format ignores the day count, so 45.75 shown as "h:mm" gives "18:00".
    if (!look.date)
        return timeText;
    const std::optional<QDate> date = serialDate(days, dates1904);
    if (!date)
        return std::nullopt;
    const QString dateOnly = date->toString(QStringLiteral("yyyy-MM-dd"));
    return look.time ? dateOnly + u' ' + timeText : dateOnly;
}

// For example, 9876543210 gives "9876543210", and 0.1 gives "0.1", because 15 significant digits
// hide the binary rounding. The 1e15 limit keeps the value within the range where doubles hold
// whole numbers exactly.
QString plainNumber(double value)
{
    // Whole numbers such as phone numbers are written out in full, never as 9.8E+09.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

} // namespace

QString numberCellText(double value, const QString& formatCode, bool dates1904)
{
    const FormatLook look = lookOf(formatCode);
    // A value that makes no valid date falls back to a plain number, even under a date format.
    if (look.date || look.time) {
        if (const std::optional<QString> text = dateText(value, look, dates1904))
            return *text;
    }
    const QString plain = plainNumber(value);
    // Only whole values that are not negative are padded: 1234 under "00000" becomes "01234",
    // while 12.5 is left as it is.
    if (look.zeroWidth > 0 && value >= 0 && value == std::trunc(value))
        return plain.rightJustified(look.zeroWidth, u'0');
    return plain;
}

bool looksLikeWorkbook(const QByteArray& bytes)
{
    // Only the leading signature is checked; a damaged archive still passes this test and fails
    // later when Archive opens it.
    return bytes.startsWith("PK\x03\x04");
}

// Names come back in workbook order, and a name's position is the index that readWorkbookSheet
// takes. Each call opens the archive again from the bytes.
WorkbookSheets workbookSheets(const QByteArray& bytes)
{
    Archive archive(bytes);
    if (!archive.isOpen())
        return {{}, cannotRead(archive.failure())};
    const Workbook workbook = readWorkbook(archive);
    if (!workbook.failure.isEmpty())
        return {{}, cannotRead(workbook.failure)};
    WorkbookSheets sheets;
    for (const Sheet& sheet : workbook.sheets)
        sheets.names << sheet.name;
    return sheets;
}

ParsedTable readWorkbookSheet(const QByteArray& bytes, int sheet)
{
    Archive archive(bytes);
    if (!archive.isOpen())
        return {{}, cannotRead(archive.failure())};
    const Workbook workbook = readWorkbook(archive);
    if (!workbook.failure.isEmpty())
        return {{}, cannotRead(workbook.failure)};
    // sheet is zero-based, while the message counts from one.
    if (sheet < 0 || sheet >= static_cast<int>(workbook.sheets.size()))
        return {{}, cannotRead(QStringLiteral("it has no sheet %1").arg(sheet + 1))};
    const Sheet& chosen = workbook.sheets[static_cast<std::size_t>(sheet)];
    // A sheet with no resolved path is reported as missing.
    const std::optional<QByteArray> xmlBytes = chosen.path.isEmpty() ? std::nullopt : archive.read(chosen.path);
    if (!xmlBytes)
        return {{}, cannotRead(QStringLiteral("the sheet %1 is missing").arg(chosen.name))};

    // Shared strings and styles are optional. Without them the lists are empty, so shared-string
    // cells read as empty text and numbers are shown plainly.
    const QStringList shared = readSharedStrings(archive, workbook);
    const QStringList formats = readCellFormats(archive, workbook);
    const CellReader cells{shared, formats, workbook.dates1904};
    std::vector<SheetRow> rows;
    QXmlStreamReader xml(*xmlBytes);
    const QString failure = readSheetRows(xml, cells, rows);
    if (!failure.isEmpty())
        return {{}, cannotRead(failure)};

    ParsedTable parsed{tableOf(rows), {}};
    // An all-blank sheet has no header. A header with nothing under it is reported separately,
    // while the parsed table is still returned.
    if (parsed.table.header.isEmpty())
        parsed.failure = QStringLiteral("The sheet %1 is empty.").arg(chosen.name);
    else if (parsed.table.rows.empty())
        parsed.failure = QStringLiteral("The sheet %1 has a header row but no clients below it.").arg(chosen.name);
    return parsed;
}

} // namespace core
