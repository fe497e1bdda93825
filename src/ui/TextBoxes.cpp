#include "ui/TextBoxes.h"

#include "core/InteractionLog.h"
#include "ui/LogView.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace ui {

QString boxText(const QPlainTextEdit* box)
{
    // The raw text keeps non-breaking spaces that the plain-text export would turn
    // into blanks; line and paragraph breaks both become CR LF.
    return clients::withCrLf(box->document()->toRawText());
}

void ClearTextBoxes(QWidget* screen)
{
    for (QLineEdit* box : screen->findChildren<QLineEdit*>()) {
        // The editors inside combo boxes and pickers are parts of those controls.
        QWidget* owner = box->parentWidget();
        if (qobject_cast<QComboBox*>(owner) || qobject_cast<QAbstractSpinBox*>(owner))
            continue;
        box->clear();
    }
    for (QPlainTextEdit* box : screen->findChildren<QPlainTextEdit*>()) {
        if (auto* log = qobject_cast<LogView*>(box))
            log->setLogText(QString());
        else
            box->clear();
    }
}

} // namespace ui
