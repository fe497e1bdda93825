#include "ui/Screens.h"

#include "ui/TextBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace ui {
namespace {

struct Definition {
    Screens::Kind kind = Screens::Kind::TopLevel;
    Screens::Factory factory;
};

struct Registry {
    QHash<Screen, Definition> definitions;
    QHash<Screen, QPointer<QWidget>> open;
    QPointer<QMdiArea> workspace;
    Screens::ModalRunner modalRunner;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// The window that the user sees: the screen itself or its MDI frame.
QWidget* frameOf(QWidget* screen)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget()))
        return sub;
    return screen;
}

void defaultModalRunner(QWidget* widget)
{
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        dialog->exec();
        return;
    }
    widget->setWindowModality(Qt::ApplicationModal);
    widget->show();
    QEventLoop loop;
    QObject::connect(widget, &QObject::destroyed, &loop, &QEventLoop::quit);
    while (widget->isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

void Screens::define(Screen screen, Kind kind, Factory factory)
{
    registry().definitions.insert(screen, Definition{kind, std::move(factory)});
}

bool Screens::isDefined(Screen screen)
{
    return registry().definitions.contains(screen);
}

void Screens::setWorkspace(QMdiArea* workspace)
{
    registry().workspace = workspace;
    // Left to itself the workspace hands the maximised state of the window it leaves
    // (the results) to the one it activates: a fixed window would lose its title bar
    // and close box, and the results would drop to a small window. Each keeps its own.
    if (workspace)
        workspace->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
}

QWidget* Screens::find(Screen screen)
{
    auto it = registry().open.find(screen);
    if (it == registry().open.end())
        return nullptr;
    return it->data();
}

bool Screens::isOpen(Screen screen)
{
    return find(screen) != nullptr;
}

QWidget* Screens::load(Screen screen)
{
    if (QWidget* existing = find(screen))
        return existing;
    Registry& r = registry();
    auto it = r.definitions.find(screen);
    if (it == r.definitions.end())
        return nullptr;
    QWidget* widget = it->factory();
    refuseNulCharacters(widget);
    widget->setObjectName(screenName(screen));
    widget->setAttribute(Qt::WA_DeleteOnClose);
    if (it->kind == Kind::MdiChild && r.workspace) {
        QMdiSubWindow* sub = r.workspace->addSubWindow(widget);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(QApplication::windowIcon());
        sub->hide();
    }
    r.open.insert(screen, widget);
    return widget;
}

QWidget* Screens::show(Screen screen)
{
    QWidget* widget = load(screen);
    if (!widget)
        return nullptr;
    QWidget* frame = frameOf(widget);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
        sub->show();
        widget->show();
        if (registry().workspace)
            registry().workspace->setActiveSubWindow(sub);
    } else {
        frame->show();
        frame->raise();
        frame->activateWindow();
    }
    return widget;
}

void Screens::showModal(Screen screen)
{
    if (QWidget* widget = load(screen))
        runModal(widget);
}

void Screens::runModal(QWidget* dialog)
{
    refuseNulCharacters(dialog);
    if (registry().modalRunner)
        registry().modalRunner(dialog);
    else
        defaultModalRunner(dialog);
}

void Screens::hide(Screen screen)
{
    if (QWidget* widget = find(screen))
        frameOf(widget)->hide();
}

void Screens::close(Screen screen)
{
    QWidget* widget = find(screen);
    if (!widget)
        return;
    registry().open.remove(screen);
    QWidget* frame = frameOf(widget);
    frame->hide();
    // Forgotten at once, so the next show() loads a fresh screen; deleted later, as
    // a screen may close itself from one of its own handlers.
    frame->deleteLater();
}

void Screens::setModalRunner(ModalRunner runner)
{
    registry().modalRunner = std::move(runner);
}

void Screens::closeAll()
{
    const QList<Screen> screens = registry().open.keys();
    for (Screen screen : screens)
        close(screen);
}

} // namespace ui
