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
    QHash<QString, Definition> definitions;
    QHash<QString, QPointer<QWidget>> open;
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

void Screens::define(const QString& name, Kind kind, Factory factory)
{
    registry().definitions.insert(name, Definition{kind, std::move(factory)});
}

bool Screens::isDefined(const QString& name)
{
    return registry().definitions.contains(name);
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

QWidget* Screens::find(const QString& name)
{
    auto it = registry().open.find(name);
    if (it == registry().open.end())
        return nullptr;
    return it->data();
}

bool Screens::isOpen(const QString& name)
{
    return find(name) != nullptr;
}

QWidget* Screens::load(const QString& name)
{
    if (QWidget* existing = find(name))
        return existing;
    Registry& r = registry();
    auto it = r.definitions.find(name);
    if (it == r.definitions.end())
        return nullptr;
    QWidget* screen = it->factory();
    refuseNulCharacters(screen);
    screen->setObjectName(name);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    if (it->kind == Kind::MdiChild && r.workspace) {
        QMdiSubWindow* sub = r.workspace->addSubWindow(screen);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(QApplication::windowIcon());
        sub->hide();
    }
    r.open.insert(name, screen);
    return screen;
}

QWidget* Screens::show(const QString& name)
{
    QWidget* screen = load(name);
    if (!screen)
        return nullptr;
    QWidget* frame = frameOf(screen);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
        sub->show();
        screen->show();
        if (registry().workspace)
            registry().workspace->setActiveSubWindow(sub);
    } else {
        frame->show();
        frame->raise();
        frame->activateWindow();
    }
    return screen;
}

void Screens::showModal(const QString& name)
{
    QWidget* screen = load(name);
    if (screen)
        runModal(screen);
}

void Screens::runModal(QWidget* dialog)
{
    refuseNulCharacters(dialog);
    if (registry().modalRunner)
        registry().modalRunner(dialog);
    else
        defaultModalRunner(dialog);
}

void Screens::hide(const QString& name)
{
    if (QWidget* screen = find(name))
        frameOf(screen)->hide();
}

void Screens::close(const QString& name)
{
    QWidget* screen = find(name);
    if (!screen)
        return;
    registry().open.remove(name);
    QWidget* frame = frameOf(screen);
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
    const QStringList names = registry().open.keys();
    for (const QString& name : names)
        close(name);
}

} // namespace ui
