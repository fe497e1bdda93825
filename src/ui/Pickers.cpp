/*
 * Pairs a date or time editor with a tick box: unticked, the editor shows a value but the picker
 * holds none. DatePicker and TimePicker supply the editor and typed accessors, and setValue writes
 * the editor before ticking the box. valueChanged comes from a toggle of the box, or from an
 * editor change while a value is held.
 */
#include "ui/Pickers.h"

#include "core/Clock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QTimeEdit>

namespace ui {

ValuePicker::ValuePicker(QWidget* parent, QDateTimeEdit* edit, const QString& displayFormat)
    : QWidget(parent), m_check(new QCheckBox(this)), m_edit(edit)
{
    m_edit->setParent(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    // A fixed English (US) locale makes month names and AM/PM follow the display format on any
    // system.
    m_edit->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_edit->setDisplayFormat(displayFormat);
    m_check->setAccessibleName(QStringLiteral("Has a value"));
    m_check->setChecked(false);
    setFocusProxy(m_edit);
    // A click on the shown text lands on the editor's own text box, not on the editor,
    // so both are watched for the picker's click.
    m_edit->installEventFilter(this);
    if (auto* text = m_edit->findChild<QLineEdit*>())
        text->installEventFilter(this);
    connect(m_check, &QCheckBox::toggled, this, [this] {
        updateEnabled();
        emit valueChanged();
    });
    // Editor changes while the box is unticked emit nothing, since no value is held.
    connect(m_edit, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (hasValue())
            emit valueChanged();
    });
    updateEnabled();
}

bool ValuePicker::hasValue() const
{
    // isHidden is true only for a box hidden on purpose, so a picker not yet on screen still reads
    // its box's tick.
    return m_check->isHidden() || m_check->isChecked();
}

void ValuePicker::clearValue()
{
    m_check->setChecked(false);
}

void ValuePicker::tick()
{
    m_check->setChecked(true);
}

void ValuePicker::setCheckBoxVisible(bool visible)
{
    m_check->setVisible(visible);
    // A removed box is ticked, so the shown value is held even if the box is shown again.
    if (!visible)
        m_check->setChecked(true);
    updateEnabled();
}

bool ValuePicker::isCheckBoxVisible() const
{
    return !m_check->isHidden();
}

bool ValuePicker::eventFilter(QObject* watched, QEvent* event)
{
    // The editor's inner text box has the editor as its parent.
    if (event->type() == QEvent::MouseButtonPress && (watched == m_edit || watched->parent() == m_edit))
        emit clicked();
    return QWidget::eventFilter(watched, event);
}

void ValuePicker::updateEnabled()
{
    // The shown value stays readable while the box is unticked, as a hint.
    m_edit->setProperty("noValue", !hasValue());
}

DatePicker::DatePicker(QWidget* parent, const QString& displayFormat)
    : ValuePicker(parent, new QDateEdit(core::Clock::today()), displayFormat)
{
    editor()->setCalendarPopup(true);
}

QDateEdit* DatePicker::editor() const
{
    return static_cast<QDateEdit*>(edit());
}

std::optional<QDate> DatePicker::value() const
{
    return hasValue() ? std::optional<QDate>(editor()->date()) : std::nullopt;
}

QDate DatePicker::shownDate() const
{
    return editor()->date();
}

void DatePicker::setValue(const QDate& date)
{
    // The date is set while still unticked, so only tick's toggle signals. If the box was already
    // ticked, the date change signals instead.
    editor()->setDate(date);
    tick();
}

void DatePicker::setValue(const std::optional<QDate>& date)
{
    if (date)
        setValue(*date);
    else
        clearValue();
}

TimePicker::TimePicker(QWidget* parent, const QString& displayFormat)
    : ValuePicker(parent, new QTimeEdit(core::Clock::timeOfDay()), displayFormat)
{
}

QTimeEdit* TimePicker::editor() const
{
    return static_cast<QTimeEdit*>(edit());
}

std::optional<QTime> TimePicker::value() const
{
    return hasValue() ? std::optional<QTime>(editor()->time()) : std::nullopt;
}

QTime TimePicker::shownTime() const
{
    return editor()->time();
}

void TimePicker::setValue(const QTime& time)
{
    editor()->setTime(time);
    tick();
}

void TimePicker::setValue(const std::optional<QTime>& time)
{
    if (time)
        setValue(*time);
    else
        clearValue();
}

} // namespace ui
