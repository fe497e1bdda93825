#include "admin/ChildWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace admin {

void settleInWorkspace(QWidget* screen)
{
    auto* frame = qobject_cast<QMdiSubWindow*>(screen->parentWidget());
    if (!frame)
        return;
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    frame->adjustSize();
    frame->setFixedSize(frame->sizeHint().expandedTo(frame->size()));
    if (QMdiArea* workspace = frame->mdiArea()) {
        const QSize room = workspace->viewport()->size() - frame->size();
        frame->move(std::max(room.width() / 2, 0), std::max(room.height() / 2, 0));
    }
}

} // namespace admin
