/*
 * Fixes a screen's size and, when the screen sits in an MDI sub-window, fixes the frame around it
 * and centres that frame in the workspace viewport.
 */
#include "admin/ChildWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSize>

namespace admin {

void settleInWorkspace(QWidget* screen, const QSize& designedSize)
{
    // Each dimension takes the larger value: a designed 600x350 with a hint of 640x300 gives
    // 640x350.
    const QSize content = designedSize.expandedTo(screen->minimumSizeHint());
    auto* frame = qobject_cast<QMdiSubWindow*>(screen->parentWidget());
    if (!frame) {
        screen->setFixedSize(content);
        return;
    }
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    // The frame adds its title bar and borders around the screen.
    const QSize decorations = frame->minimumSizeHint() - screen->minimumSizeHint();
    frame->setFixedSize(content + decorations);
    if (QMdiArea* workspace = frame->mdiArea()) {
        const QSize room = workspace->viewport()->size() - frame->size();
        // Halves of the spare room, clamped at 0. A 1000x700 viewport and a 600x400 frame place it
        // at (200, 150); a frame larger than the viewport sits at the top or left edge.
        frame->move(std::max(room.width() / 2, 0), std::max(room.height() / 2, 0));
    }
}

} // namespace admin
