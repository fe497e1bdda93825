#pragma once

#include "data/clients/ClientHistory.h"

#include <QDialog>
#include <QHash>

class QPushButton;
class QTreeWidget;

namespace search {

class frmResults;

// The recorded changes of the client shown on the results screen, newest first, with
// "Restore this value" for the value a field had before the picked change. The
// interaction log stays where it is; this lists the fields' changes beside it.
class frmHistory : public QDialog {
    Q_OBJECT
public:
    enum Column { WhenCol = 0, ByCol = 1, FieldCol = 2, BeforeCol = 3, AfterCol = 4 };

    frmHistory(frmResults* screen, int row, qint64 clientId);

    QTreeWidget* lstHistory() const { return m_list; }
    QPushButton* cmdRestoreValue() const { return m_restore; }
    // The history as stored now; false, reported, when it cannot be read.
    bool load();
    void restorePickedValue();

private:
    QString shownValue(const QString& column, const std::optional<QString>& value) const;
    void showPickedChange();

    frmResults* m_screen;
    int m_row;
    qint64 m_clientId;
    QTreeWidget* m_list;
    QPushButton* m_restore;
    std::vector<data::HistoryEntry> m_entries;
    QHash<qint64, QString> m_statusNames;
    QHash<qint64, QString> m_cityNames;
};

// Opens the history of the client the results screen shows (nothing when none).
void showClientHistory(frmResults* screen);

} // namespace search
