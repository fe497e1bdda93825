#pragma once

#include <QWidget>

class QPushButton;
class QSpinBox;

namespace admin {

// The Options page that sets how many days deleted clients are kept before they are
// purged, for every desk of the database.
class PurgePeriodPage : public QWidget {
    Q_OBJECT
public:
    explicit PurgePeriodPage(QWidget* parent = nullptr);

    QSpinBox* spnPurgeDays() const { return m_days; }
    QPushButton* cmdSavePurgeDays() const { return m_save; }

    // The stored period, or the default; reported when it cannot be read.
    void load();
    void save();

private:
    QSpinBox* m_days;
    QPushButton* m_save;
};

} // namespace admin
