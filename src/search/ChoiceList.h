#pragma once

#include <QListWidget>

namespace search {

// A multi-select list that reports a "click" the way the search screen needs it:
// for every mouse click on an entry and for every keyboard move of the current entry,
// after the selection has been updated, with the entry concerned.
class ChoiceList : public QListWidget {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget* parent = nullptr);

signals:
    void entryClicked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace search
