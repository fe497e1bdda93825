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

} // namespace

void addCellCopy(QAbstractItemView* view)
{
    auto* copy = new QAction(QStringLiteral("&Copy"), view);
    copy->setObjectName(QStringLiteral("actCopyCell"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, view, [view] { copyCell(view->currentIndex()); });
    view->addAction(copy);

    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [view](const QPoint& at) {
        const QModelIndex cell = view->indexAt(at);
        if (!cell.isValid())
            return;
        QMenu menu(view);
        menu.setObjectName(QStringLiteral("mnuCell"));
        QObject::connect(menu.addAction(QStringLiteral("&Copy")), &QAction::triggered, view,
                         [cell] { copyCell(cell); });
        menu.exec(view->viewport()->mapToGlobal(at));
    });
}

} // namespace ui
