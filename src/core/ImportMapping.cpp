/*
 * Matches an imported file's header columns to client fields and keeps the user's choices between
 * imports. headerKey reduces each header to lower-case letters and digits. guessMapping applies
 * remembered choices for those keys first, then the names listed in kFields. rememberMapping turns
 * a final mapping back into key-to-field pairs, which saveRememberedColumns and
 * loadRememberedColumns keep in the ImportColumns settings group.
 */
#include "core/ImportMapping.h"

#include <QSettings>

namespace core {
namespace {

const QString kSettingsGroup = QStringLiteral("ImportColumns");

struct FieldNames {
    ImportField field;
    const char* caption;
    const char* key; // stored in the settings
    std::initializer_list<const char*> names;
};

// Names are compared after headerKey, so only letters and digits matter here.
const FieldNames kFields[] = {
    {ImportField::ClientName,
     "Client Name",
     "clientname",
     {"clientname", "name", "contact", "contactname", "fullname"}},
    {ImportField::Company, "Company", "company", {"company", "companyname", "organisation", "organization", "account"}},
    {ImportField::Designation, "Designation", "designation", {"designation", "title", "jobtitle", "position", "role"}},
    {ImportField::Email, "Email ID", "email", {"email", "emailid", "emailaddress", "mail"}},
    {ImportField::Phone, "Phone.No", "phone", {"phone", "phoneno", "phonenumber", "telephone", "tel", "mobile"}},
    {ImportField::CompanyType, "Company Type", "companytype", {"companytype", "industry", "type"}},
    {ImportField::CompanySize, "Company Size", "companysize", {"companysize", "size", "employees"}},
    {ImportField::CompanyDescription,
     "Company description",
     "companydescription",
     {"companydescription", "description"}},
    {ImportField::Status, "Status", "status", {"status", "stage", "leadstatus"}},
    {ImportField::City, "City", "city", {"city", "town"}},
    {ImportField::Country, "Country", "country", {"country"}},
    {ImportField::FollowUpOn,
     "Follow Up Date",
     "followupon",
     {"followupon", "followupdate", "followup", "nextcontact"}},
    {ImportField::Comments, "Comments", "comments", {"comments", "comment", "notes", "note", "remarks"}},
};

const FieldNames& namesOf(ImportField field)
{
    // Indexes kFields by the enum's value, so the table must list the fields in the enum's order.
    return kFields[static_cast<int>(field)];
}

} // namespace

QString importFieldCaption(ImportField field)
{
    return QString::fromLatin1(namesOf(field).caption);
}

QString headerKey(const QString& header)
{
    // "E-mail ID" gives "emailid"; a header of punctuation alone gives the empty key.
    QString key;
    for (QChar c : header)
        if (c.isLetterOrNumber())
            key.append(c.toLower());
    return key;
}

ColumnMapping guessMapping(const QStringList& header, const RememberedColumns& remembered)
{
    ColumnMapping mapping;
    // A column marked taken can fill no further field.
    QList<bool> taken(header.size(), false);
    // Fills a field only while it has no column and the column is free, so the first match in loop
    // order wins. With the header "Name", "Client Name", the name "clientname" is tried first and
    // takes column 1; "name" then finds ClientName filled, and column 0 stays unmapped.
    const auto assign = [&](ImportField field, int column) {
        if (mapping.column(field) == kNoColumn && !taken[column]) {
            mapping.setColumn(field, column);
            taken[column] = true;
        }
    };
    // Remembered choices win, a column left out included.
    for (int column = 0; column < header.size(); ++column) {
        const auto found = remembered.constFind(headerKey(header[column]));
        if (found == remembered.constEnd())
            continue;
        // Taken even when the remembered field is empty or names no field, so a column the user
        // left out stays out.
        taken[column] = true;
        // When two columns remember the same field, the first keeps it.
        for (const FieldNames& names : kFields)
            if (found.value() == QLatin1String(names.key) && mapping.column(names.field) == kNoColumn)
                mapping.setColumn(names.field, column);
    }
    // Then the usual names, each field's first name first ("name" only when no column
    // says "client name").
    for (const FieldNames& names : kFields)
        for (const char* name : names.names)
            for (int column = 0; column < header.size(); ++column)
                if (headerKey(header[column]) == QLatin1String(name))
                    assign(names.field, column);
    return mapping;
}

RememberedColumns rememberMapping(const QStringList& header, const ColumnMapping& mapping)
{
    RememberedColumns remembered;
    for (int column = 0; column < header.size(); ++column) {
        const QString key = headerKey(header[column]);
        if (key.isEmpty())
            continue;
        // Every named column is remembered as left out unless the mapping uses it; a later column
        // with the same key overwrites an earlier one.
        remembered.insert(key, QString());
        for (const FieldNames& names : kFields)
            if (mapping.column(names.field) == column)
                remembered.insert(key, QString::fromLatin1(names.key));
    }
    return remembered;
}

RememberedColumns loadRememberedColumns()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    RememberedColumns remembered;
    for (const QString& key : settings.childKeys())
        remembered.insert(key, settings.value(key).toString());
    return remembered;
}

void saveRememberedColumns(const RememberedColumns& remembered)
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    // Keys are only written, never removed, so choices for headers absent from this file stay
    // stored.
    for (auto it = remembered.constBegin(); it != remembered.constEnd(); ++it)
        settings.setValue(it.key(), it.value());
}

} // namespace core
