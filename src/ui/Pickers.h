#pragma once

#include <QDate>
#include <QTime>
#include <QWidget>
#include <optional>

class QCheckBox;
class QDateEdit;
class QTimeEdit;

namespace ui {

// A date picker with a tick box: unticked, it shows a date but holds none.
// Removing the tick box makes it always hold the date it shows.
class DatePicker : public QWidget {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr, const QString& displayFormat = QStringLiteral("dd MMM yyyy"));

    bool hasValue() const;
    std::optional<QDate> value() const;
    QDate shownDate() const;
    // Shows the date and ticks the box.
    void setValue(const QDate& date);
    // Shows the date (if any) and ticks the box, or unticks it for none.
    void setValue(const std::optional<QDate>& date);
    // Unticks the box; the shown date stays.
    void clearValue();
    void setCheckBoxVisible(bool visible);
    bool isCheckBoxVisible() const;

    QDateEdit* editor() const { return m_edit; }
    QCheckBox* checkBox() const { return m_check; }

signals:
    void clicked();
    void valueChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateEnabled();
    QCheckBox* m_check;
    QDateEdit* m_edit;
};

// The same for a time of day.
class TimePicker : public QWidget {
    Q_OBJECT
public:
    explicit TimePicker(QWidget* parent = nullptr, const QString& displayFormat = QStringLiteral("h:mm AP"));

    bool hasValue() const;
    std::optional<QTime> value() const;
    QTime shownTime() const;
    void setValue(const QTime& time);
    void setValue(const std::optional<QTime>& time);
    void clearValue();
    void setCheckBoxVisible(bool visible);
    bool isCheckBoxVisible() const;

    QTimeEdit* editor() const { return m_edit; }
    QCheckBox* checkBox() const { return m_check; }

signals:
    void clicked();
    void valueChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateEnabled();
    QCheckBox* m_check;
    QTimeEdit* m_edit;
};

} // namespace ui
