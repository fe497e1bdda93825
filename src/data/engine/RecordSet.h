#pragma once

#include <QStringList>
#include <QVariant>
#include <vector>

namespace data {

// The rows of one finished statement, held in memory, walked with a cursor the way
// the screens read them: eof(), moveNext(), field by name in any letter case.
class RecordSet {
public:
    RecordSet() = default;
    RecordSet(QStringList columns, std::vector<QVariantList> rows);

    bool eof() const { return m_position >= m_rows.size(); }
    bool isEmpty() const { return m_rows.empty(); }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    void moveNext();

    // Column index by name, ignoring letter case; -1 when there is no such column.
    int columnIndex(const QString& name) const;
    const QStringList& columns() const { return m_columns; }

    // Values of the current row. Asking past the end or for an unknown column throws.
    QVariant field(const QString& name) const;
    QVariant field(int index) const;
    bool isNull(const QString& name) const { return field(name).isNull(); }
    // The value as text, the empty text for null.
    QString text(const QString& name) const;

private:
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
    std::size_t m_position = 0;
};

} // namespace data
