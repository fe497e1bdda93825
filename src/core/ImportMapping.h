#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

namespace core {

// The client fields an imported file can fill, and which file column fills each.
enum class ImportField {
    ClientName,
    Company,
    Designation,
    Email,
    Phone,
    CompanyType,
    CompanySize,
    CompanyDescription,
    Status,
    City,
    Country,
    FollowUpOn,
    Comments,
};
constexpr int kImportFieldCount = static_cast<int>(ImportField::Comments) + 1;

QString importFieldCaption(ImportField field);

// For each field the index of the file column that fills it, or kNoColumn.
constexpr int kNoColumn = -1;
class ColumnMapping {
public:
    ColumnMapping() { m_columns.fill(kNoColumn); }
    int column(ImportField field) const { return m_columns[static_cast<int>(field)]; }
    void setColumn(ImportField field, int column) { m_columns[static_cast<int>(field)] = column; }
    bool operator==(const ColumnMapping&) const = default;

private:
    std::array<int, kImportFieldCount> m_columns;
};

// Choices the user made for earlier files: a header name (as headerKey gives it)
// and the field it filled, or the empty text when the column was left out.
using RememberedColumns = QHash<QString, QString>;

// A header name reduced to letters and digits in lower case, so that "E-mail",
// "e mail" and "EMAIL" are one name.
QString headerKey(const QString& header);

// The mapping a file with this header gets before the user changes it: remembered
// choices first, then the usual names of each field (the results export's captions
// among them). A column fills at most one field.
ColumnMapping guessMapping(const QStringList& header, const RememberedColumns& remembered);

// What to remember of the user's final mapping for the next file.
RememberedColumns rememberMapping(const QStringList& header, const ColumnMapping& mapping);

// The remembered choices kept in the program's settings.
RememberedColumns loadRememberedColumns();
void saveRememberedColumns(const RememberedColumns& remembered);

} // namespace core
