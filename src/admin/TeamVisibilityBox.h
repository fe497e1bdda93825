#pragma once

#include <QWidget>

class QPushButton;
class QRadioButton;

namespace admin {

// The Options screen's choice of who sees which clients, for the whole team. Reads
// the stored setting when built; "Apply" stores the choice (Administrators only: the
// database refuses anyone else, and the program says so in its own words).
class TeamVisibilityBox : public QWidget {
    Q_OBJECT
public:
    explicit TeamVisibilityBox(QWidget* parent = nullptr);

    QRadioButton* optEveryone() const { return m_everyone; }
    QRadioButton* optOwn() const { return m_own; }
    QPushButton* cmdApply() const { return m_apply; }

private:
    void load();
    void apply();

    QRadioButton* m_everyone = nullptr;
    QRadioButton* m_own = nullptr;
    QPushButton* m_apply = nullptr;
};

} // namespace admin
