#pragma once

#include "data/clients/ClientMerge.h"

#include <QDialog>
#include <QHash>
#include <array>

class QButtonGroup;
class QGridLayout;
class QPushButton;
class QRadioButton;

namespace clients {

// "Merge two clients": both records side by side, field by field, with the value to
// keep picked in each row, and which of the two stays. Merge makes them one; the
// other is then among the deleted clients.
class frmMerge : public QDialog {
    Q_OBJECT
public:
    frmMerge(qint64 firstId, qint64 secondId, QWidget* parent = nullptr);

    // Reads both clients as stored now; false, reported, when either cannot be read
    // (or both are the same client).
    bool load();

    // 0 or 1: which of the two clients stays.
    void keepClient(int side);
    int keptSide() const;
    // Picks, in the row of the column (a mergeable ClientDetails column), the value of
    // side 0 or 1; false when the merge view has no such row.
    bool pickValue(const QString& column, int side);
    QRadioButton* valueButton(const QString& column, int side) const;
    QPushButton* cmdMerge() const { return m_merge; }

    void merge();

signals:
    // Both clients are one now: keptId holds the merged record, removedId is gone.
    void merged(qint64 keptId, qint64 removedId);

private:
    void buildRows();
    QStringList columnsFromOther() const;
    QString shownValue(const QString& column, const QString& stored) const;
    QString describeClient(int side) const;

    std::array<qint64, 2> m_ids;
    std::array<data::MergeSide, 2> m_sides;
    bool m_administrator = false;
    QGridLayout* m_rows = nullptr;
    std::array<QRadioButton*, 2> m_keep{};
    QHash<QString, QButtonGroup*> m_picks;
    QPushButton* m_merge = nullptr;
};

} // namespace clients
