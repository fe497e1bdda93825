#include "ui/MenuButtons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QPushButton>

namespace ui {
namespace {

class MenuButtonAccess : public QAccessibleWidget {
public:
    explicit MenuButtonAccess(QPushButton* button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            // The access key's mark is not read out ("&&" is a plain "&").
            text = button()->text();
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
        }
        return text;
    }

    int childCount() const override { return button()->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && button()->menu() ? QAccessible::queryAccessibleInterface(button()->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == button()->menu() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << showMenuAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        // The menu runs a loop of its own until it closes; the caller is answered first.
        if (name == showMenuAction() || name == pressAction())
            QMetaObject::invokeMethod(button(), &QPushButton::showMenu, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
};

// Asked for the button's own class first, before the general one of push buttons.
QAccessibleInterface* menuButtonFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(MenuButton::staticMetaObject.className()))
        return new MenuButtonAccess(static_cast<QPushButton*>(object));
    return nullptr;
}

} // namespace

MenuButton::MenuButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(menuButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // What was made for the button while it was still being built is a plain push
    // button's (the class was not yet this one); the next question gets this one's.
    QAccessibleInterface* early = QAccessible::queryAccessibleInterface(this);
    if (early && !dynamic_cast<MenuButtonAccess*>(early))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
}

} // namespace ui
