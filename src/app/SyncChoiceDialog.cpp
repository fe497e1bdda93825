/*
 * Builds the shared dialog for settling synchronisation cases. It holds a read-only table with one
 * row per case plus a final column that shows each answer, four buttons that answer the selected
 * rows or every row, and Go On and Stop. m_answers runs parallel to the table rows and starts at
 * -1 for each. answer() writes both the vector and the answer cell, and followAnswers() then
 * enables Go On and makes it the default only when no -1 is left. Go On accepts and Stop rejects;
 * firstChosen reads the answers afterwards.
 */
#include "app/SyncChoiceDialog.h"

#include "ui/Look.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace app {
namespace {

QPushButton* namedButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Without auto-default, Enter does not press whichever choice button has focus; only Go On
    // becomes the default, and only once every case is answered.
    button->setAutoDefault(false);
    return button;
}

QTableWidgetItem* readOnlyCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Leaving out ItemIsEditable means a cell can be selected but never typed into, on top of the
    // table's NoEditTriggers.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

// m_answers is sized to the row count with -1 in every slot, so no case counts as answered until
// the user picks one.
SyncChoiceDialog::SyncChoiceDialog(const Wording& wording, const QList<QStringList>& rows, QWidget* parent)
    : QDialog(parent), m_wording(wording), m_answers(static_cast<std::size_t>(rows.size()), -1)
{
    setWindowTitle(wording.title);
    setModal(true);

    auto* introduction = new QLabel(wording.introduction, this);
    introduction->setObjectName(QStringLiteral("lblIntroduction"));
    introduction->setWordWrap(true);

    // The answer column comes right after the wording's headers: with two headers, the cases fill
    // columns 0 and 1 and the answers go to column 2.
    const int answerColumn = static_cast<int>(wording.headers.size());
    m_table = new QTableWidget(static_cast<int>(rows.size()), answerColumn + 1, this);
    m_table->setObjectName(QStringLiteral("grdCases"));
    m_table->setHorizontalHeaderLabels(wording.headers + QStringList{QStringLiteral("Keep")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < answerColumn; ++column)
            m_table->setItem(row, column, readOnlyCell(rows.at(row).value(column)));
        // An empty item is put in every answer cell now, because answer() later sets its text
        // through item() without checking for null.
        m_table->setItem(row, answerColumn, readOnlyCell(QString()));
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    ui::nameControl(m_table, wording.title);
    m_table->setAccessibleDescription(wording.introduction);
    // Selecting the first row lets the single-row buttons act at once. An empty list leaves
    // nothing to select.
    if (!rows.isEmpty())
        m_table->selectRow(0);

    m_first = namedButton(wording.firstChoice, QStringLiteral("cmdFirst"), this);
    m_second = namedButton(wording.secondChoice, QStringLiteral("cmdSecond"), this);
    m_firstForAll = namedButton(wording.firstForAll, QStringLiteral("cmdFirstForAll"), this);
    m_secondForAll = namedButton(wording.secondForAll, QStringLiteral("cmdSecondForAll"), this);
    m_goOn = namedButton(QStringLiteral("&Go On"), QStringLiteral("cmdGoOn"), this);
    m_stop = namedButton(QStringLiteral("&Stop Synchronising"), QStringLiteral("cmdStop"), this);
    connect(m_first, &QPushButton::clicked, this, [this] { answerSelected(true); });
    connect(m_second, &QPushButton::clicked, this, [this] { answerSelected(false); });
    connect(m_firstForAll, &QPushButton::clicked, this, [this] { answerAll(true); });
    connect(m_secondForAll, &QPushButton::clicked, this, [this] { answerAll(false); });
    connect(m_goOn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_stop, &QPushButton::clicked, this, &QDialog::reject);

    auto* choices = new QHBoxLayout;
    for (QPushButton* button : {m_first, m_second, m_firstForAll, m_secondForAll})
        choices->addWidget(button);
    choices->addStretch();
    auto* ending = new QHBoxLayout;
    ending->addStretch();
    ending->addWidget(m_goOn);
    ending->addWidget(m_stop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(introduction);
    layout->addWidget(m_table, 1);
    layout->addLayout(choices);
    layout->addLayout(ending);
    resize(ui::twipsToPixels(11000), ui::twipsToPixels(5000));
    // With no rows, no answer is missing, so Go On starts enabled; otherwise it starts disabled.
    followAnswers();
}

std::vector<bool> SyncChoiceDialog::firstChosen() const
{
    // An empty result while any case is still -1 stops a caller from reading an unanswered case as
    // the second answer.
    if (!everyCaseAnswered())
        return {};
    std::vector<bool> chosen;
    for (int answer : m_answers)
        chosen.push_back(answer == 1);
    return chosen;
}

bool SyncChoiceDialog::everyCaseAnswered() const
{
    return std::none_of(m_answers.begin(), m_answers.end(), [](int answer) { return answer < 0; });
}

void SyncChoiceDialog::answerSelected(bool first)
{
    // selectedIndexes gives one index per selected cell, so a selected row of seven columns shows
    // up seven times; the set answers each row once.
    std::set<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    for (int row : rows)
        answer(row, first);
    followAnswers();
}

void SyncChoiceDialog::answerAll(bool first)
{
    for (int row = 0; row < m_table->rowCount(); ++row)
        answer(row, first);
    followAnswers();
}

void SyncChoiceDialog::answer(int row, bool first)
{
    m_answers[static_cast<std::size_t>(row)] = first ? 1 : 0;
    // columnCount() - 1 is the answer column the constructor added after the headers.
    m_table->item(row, m_table->columnCount() - 1)->setText(first ? m_wording.firstAnswer : m_wording.secondAnswer);
}

void SyncChoiceDialog::followAnswers()
{
    m_goOn->setEnabled(everyCaseAnswered());
    // Go On becomes the default button only when enabled, so Enter never presses it while a case
    // is still open.
    m_goOn->setDefault(everyCaseAnswered());
}

} // namespace app
