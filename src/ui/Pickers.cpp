#include "ui/Pickers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QTimeEdit>

namespace ui {
namespace {

template <typename Edit> void setUpPair(QWidget* owner, QCheckBox* check, Edit* edit, const QString& format)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(check);
    layout->addWidget(edit, 1);
    edit->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    edit->setDisplayFormat(format);
    check->setAccessibleName(QStringLiteral("Has a value"));
    owner->setFocusProxy(edit);
    // A click on the shown text lands on the editor's own text box, not on the editor,
    // so both are watched for the picker's click.
    edit->installEventFilter(owner);
    if (auto* text = edit->template findChild<QLineEdit*>())
        text->installEventFilter(owner);
}

bool isPressOn(const QObject* watched, const QEvent* event, const QWidget* edit)
{
    return event->type() == QEvent::MouseButtonPress && (watched == edit || watched->parent() == edit);
}

} // namespace

DatePicker::DatePicker(QWidget* parent, const QString& displayFormat)
    : QWidget(parent), m_check(new QCheckBox(this)), m_edit(new QDateEdit(this))
{
    setUpPair(this, m_check, m_edit, displayFormat);
    m_edit->setCalendarPopup(true);
    m_edit->setDate(QDate::currentDate());
    m_check->setChecked(false);
    connect(m_check, &QCheckBox::toggled, this, [this] {
        updateEnabled();
        emit valueChanged();
    });
    connect(m_edit, &QDateEdit::dateChanged, this, [this] {
        if (hasValue())
            emit valueChanged();
    });
    updateEnabled();
}

bool DatePicker::hasValue() const
{
    return m_check->isHidden() || m_check->isChecked();
}

std::optional<QDate> DatePicker::value() const
{
    return hasValue() ? std::optional<QDate>(m_edit->date()) : std::nullopt;
}

QDate DatePicker::shownDate() const
{
    return m_edit->date();
}

void DatePicker::setValue(const QDate& date)
{
    m_edit->setDate(date);
    m_check->setChecked(true);
}

void DatePicker::setValue(const std::optional<QDate>& date)
{
    if (date)
        setValue(*date);
    else
        clearValue();
}

void DatePicker::clearValue()
{
    m_check->setChecked(false);
}

void DatePicker::setCheckBoxVisible(bool visible)
{
    m_check->setVisible(visible);
    if (!visible)
        m_check->setChecked(true);
    updateEnabled();
}

bool DatePicker::isCheckBoxVisible() const
{
    return !m_check->isHidden();
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (isPressOn(watched, event, m_edit))
        emit clicked();
    return QWidget::eventFilter(watched, event);
}

void DatePicker::updateEnabled()
{
    // The shown date stays readable while the box is unticked, as a hint.
    m_edit->setProperty("noValue", !hasValue());
}

TimePicker::TimePicker(QWidget* parent, const QString& displayFormat)
    : QWidget(parent), m_check(new QCheckBox(this)), m_edit(new QTimeEdit(this))
{
    setUpPair(this, m_check, m_edit, displayFormat);
    m_edit->setTime(QTime::currentTime());
    m_check->setChecked(false);
    connect(m_check, &QCheckBox::toggled, this, [this] {
        updateEnabled();
        emit valueChanged();
    });
    connect(m_edit, &QTimeEdit::timeChanged, this, [this] {
        if (hasValue())
            emit valueChanged();
    });
    updateEnabled();
}

bool TimePicker::hasValue() const
{
    return m_check->isHidden() || m_check->isChecked();
}

std::optional<QTime> TimePicker::value() const
{
    return hasValue() ? std::optional<QTime>(m_edit->time()) : std::nullopt;
}

QTime TimePicker::shownTime() const
{
    return m_edit->time();
}

void TimePicker::setValue(const QTime& time)
{
    m_edit->setTime(time);
    m_check->setChecked(true);
}

void TimePicker::setValue(const std::optional<QTime>& time)
{
    if (time)
        setValue(*time);
    else
        clearValue();
}

void TimePicker::clearValue()
{
    m_check->setChecked(false);
}

void TimePicker::setCheckBoxVisible(bool visible)
{
    m_check->setVisible(visible);
    if (!visible)
        m_check->setChecked(true);
    updateEnabled();
}

bool TimePicker::isCheckBoxVisible() const
{
    return !m_check->isHidden();
}

bool TimePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (isPressOn(watched, event, m_edit))
        emit clicked();
    return QWidget::eventFilter(watched, event);
}

void TimePicker::updateEnabled()
{
    m_edit->setProperty("noValue", !hasValue());
}

} // namespace ui
