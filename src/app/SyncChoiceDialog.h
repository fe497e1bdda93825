#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace app {

// What the screens that ask the user to settle a synchronisation share: a table of the
// cases, one of two answers per case (for the selected rows or for all of them), and
// "Go on" once every case has its answer. Nothing is decided for the user: a case
// without an answer keeps "Go on" off, and "Stop" ends the synchronisation.
class SyncChoiceDialog : public QDialog {
    Q_OBJECT
public:
    struct Wording {
        QString title;
        QString introduction;
        QStringList headers; // the cases' columns; the answer's column follows them
        QString firstChoice; // a button's caption, with its access key
        QString secondChoice;
        QString firstForAll;
        QString secondForAll;
        QString firstAnswer; // how the answer column shows it
        QString secondAnswer;
    };
    SyncChoiceDialog(const Wording& wording, const QList<QStringList>& rows, QWidget* parent);

    QTableWidget* grdCases() const { return m_table; }
    QPushButton* cmdFirst() const { return m_first; }
    QPushButton* cmdSecond() const { return m_second; }
    QPushButton* cmdFirstForAll() const { return m_firstForAll; }
    QPushButton* cmdSecondForAll() const { return m_secondForAll; }
    QPushButton* cmdGoOn() const { return m_goOn; }
    QPushButton* cmdStop() const { return m_stop; }

    // Per case, whether the first answer was chosen; empty while a case has none.
    std::vector<bool> firstChosen() const;
    bool everyCaseAnswered() const;

private:
    void answerSelected(bool first);
    void answerAll(bool first);
    void answer(int row, bool first);
    void followAnswers();

    Wording m_wording;
    std::vector<int> m_answers; // -1 none, 1 first, 0 second
    QTableWidget* m_table = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_second = nullptr;
    QPushButton* m_firstForAll = nullptr;
    QPushButton* m_secondForAll = nullptr;
    QPushButton* m_goOn = nullptr;
    QPushButton* m_stop = nullptr;
};

} // namespace app
