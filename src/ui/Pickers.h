#pragma once

#include <QDate>
#include <QTime>
#include <QWidget>
#include <optional>

class QCheckBox;
class QDateEdit;
class QDateTimeEdit;
class QTimeEdit;

namespace ui {

// A date or time editor with a tick box: unticked, it shows a value but holds none.
// Removing the tick box makes it always hold the value it shows. The typed parts are
// DatePicker and TimePicker below.
class ValuePicker : public QWidget {
    Q_OBJECT
public:
    bool hasValue() const;
    // Unticks the box; the shown value stays.
    void clearValue();
    void setCheckBoxVisible(bool visible);
    bool isCheckBoxVisible() const;

    QCheckBox* checkBox() const { return m_check; }

signals:
    void clicked();
    void valueChanged();

protected:
    ValuePicker(QWidget* parent, QDateTimeEdit* edit, const QString& displayFormat);
    QDateTimeEdit* edit() const { return m_edit; }
    // Ticks the box, so that the shown value is held.
    void tick();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateEnabled();
    QCheckBox* m_check;
    QDateTimeEdit* m_edit;
};

// A date picker; it starts on the program's today.
class DatePicker : public ValuePicker {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr, const QString& displayFormat = QStringLiteral("dd MMM yyyy"));

    std::optional<QDate> value() const;
    QDate shownDate() const;
    // Shows the date and ticks the box.
    void setValue(const QDate& date);
    // Shows the date (if any) and ticks the box, or unticks it for none.
    void setValue(const std::optional<QDate>& date);

    QDateEdit* editor() const;
};

// The same for a time of day; it starts on the program's present time.
class TimePicker : public ValuePicker {
    Q_OBJECT
public:
    explicit TimePicker(QWidget* parent = nullptr, const QString& displayFormat = QStringLiteral("h:mm AP"));

    std::optional<QTime> value() const;
    QTime shownTime() const;
    void setValue(const QTime& time);
    void setValue(const std::optional<QTime>& time);

    QTimeEdit* editor() const;
};

} // namespace ui
