/*
 * A sorted multi-select list that reports both mouse clicks and keyboard moves through
 * entryClicked, giving the row concerned.
 */
#include "search/ChoiceList.h"

#include "ui/ListEntries.h"

#include <QKeyEvent>

namespace search {

ChoiceList::ChoiceList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui::setSorted(this, true);
    connect(this, &QListWidget::clicked, this, [this](const QModelIndex& index) { emit entryClicked(index.row()); });
}

void ChoiceList::keyPressEvent(QKeyEvent* event)
{
    // The current row and selection are noted before the key is handled. A key that changes
    // neither, or that leaves no current row (-1), emits nothing.
    const int before = currentRow();
    const QList<QListWidgetItem*> selectedBefore = selectedItems();
    QListWidget::keyPressEvent(event);
    if (currentRow() >= 0 && (currentRow() != before || selectedItems() != selectedBefore))
        emit entryClicked(currentRow());
}

} // namespace search
