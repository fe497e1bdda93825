/*
 * Adds copying of one cell's display text from an item view, reached three ways: Ctrl+C on the
 * current cell, Shift+F10 for a menu at the current cell, and the view's context menu at the
 * pointer's cell. Each path ends in copyCell, which copies nothing for an invalid index.
 */
#include "ui/CellCopy.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace ui {
namespace {

void copyCell(const QModelIndex& cell)
{
    if (cell.isValid())
        QGuiApplication::clipboard()->setText(cell.data(Qt::DisplayRole).toString());
}

void showCellMenu(QAbstractItemView* view, const QModelIndex& cell, const QPoint& inViewport)
{
    if (!cell.isValid())
        return;
    QMenu menu(view);
    menu.setObjectName(QStringLiteral("mnuCell"));
    menu.setAccessibleName(QStringLiteral("Cell"));
    // exec() below runs the menu's own event loop, so the action fires while this stack menu still
    // exists; the index is captured by value.
    QObject::connect(menu.addAction(QStringLiteral("&Copy")), &QAction::triggered, view, [cell] { copyCell(cell); });
    menu.exec(view->viewport()->mapToGlobal(inViewport));
}

} // namespace

void addCellCopy(QAbstractItemView* view)
{
    auto* copy = new QAction(QStringLiteral("&Copy"), view);
    copy->setObjectName(QStringLiteral("actCopyCell"));
    copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut: the shortcut works only while the view has focus, so Ctrl+C elsewhere in the
    // window is left alone.
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, view, [view] { copyCell(view->currentIndex()); });
    view->addAction(copy);

    // The Menu key opens it through the context menu event; Shift+F10, the other key
    // for it, only through this. Both open it at the current cell, not the pointer.
    auto* menuKey = new QAction(QStringLiteral("Cell menu"), view);
    menuKey->setObjectName(QStringLiteral("actCellMenu"));
    menuKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    menuKey->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(menuKey, &QAction::triggered, view, [view] {
        const QModelIndex cell = view->currentIndex();
        showCellMenu(view, cell, view->visualRect(cell).center());
    });
    view->addAction(menuKey);

    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view,
                     [view](const QPoint& at) { showCellMenu(view, view->indexAt(at), at); });
}

} // namespace ui
