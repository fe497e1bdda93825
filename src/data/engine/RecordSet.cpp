/*
 * Holds a finished result in memory and walks it with a forward-only cursor. Field lookups check
 * both the cursor and the column, and throw DbError rather than return an empty value.
 */
#include "data/engine/RecordSet.h"

#include "data/engine/DbError.h"

#include <QDate>
#include <QTime>

namespace data {

RecordSet::RecordSet(QStringList columns, std::vector<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

// At the end the cursor stays put, so extra calls do nothing.
void RecordSet::moveNext()
{
    if (!eof())
        ++m_position;
}

// A linear scan; when two columns differ only in letter case, the first one wins.
int RecordSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RecordSet::field(const QString& name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("The result has no column named %1.").arg(name));
    return field(index);
}

// The end-of-rows check comes first, so on an empty set every field request throws "no current
// row".
QVariant RecordSet::field(int index) const
{
    if (eof())
        throw DbError(QStringLiteral("There is no current row."));
    const QVariantList& row = m_rows.at(m_position);
    if (index < 0 || index >= row.size())
        throw DbError(QStringLiteral("The result has no column %1.").arg(index));
    return row.at(index);
}

QString RecordSet::text(const QString& name) const
{
    const QVariant value = field(name);
    if (value.isNull())
        return QString();
    // A server hands dates and times over as its own types; they read as the same
    // ISO text that SQLite keeps, never with milliseconds.
    switch (value.typeId()) {
    // For example, 09:05:07.250 reads as "09:05:07"; a date reads as yyyy-MM-dd.
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    default:
        break;
    }
    return value.toString();
}

} // namespace data
