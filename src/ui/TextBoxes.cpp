#include "ui/TextBoxes.h"

#include "core/InteractionLog.h"
#include "ui/LogView.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

namespace ui {
namespace {

const char* const kNulGuardProperty = "qvRefusesNul";

// Takes the NULs out of a line box's text before the box takes it.
class NulFreeText : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        if (input.contains(QChar::Null)) {
            position -= static_cast<int>(QStringView(input).left(position).count(QChar::Null));
            input.remove(QChar::Null);
        }
        return Acceptable;
    }
};

// Removes the NULs a change has just brought into a multi-line box, inside the same
// undo step, so that the box's own textChanged never shows one and undo takes back
// the whole change.
void removeNuls(QTextDocument* document, int position, int added)
{
    const int end = std::min(position + added, document->characterCount() - 1);
    QTextCursor change(document);
    change.setPosition(position);
    change.setPosition(end, QTextCursor::KeepAnchor);
    // A long log is set at once; look for a NUL in one sweep before going character by character.
    if (!change.selectedText().contains(QChar::Null))
        return;
    for (int i = end - 1; i >= position; --i) {
        if (document->characterAt(i) != QChar::Null)
            continue;
        QTextCursor cursor(document);
        cursor.joinPreviousEditBlock();
        cursor.setPosition(i);
        cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    }
}

} // namespace

void refuseNulCharacters(QWidget* screen)
{
    for (QLineEdit* box : screen->findChildren<QLineEdit*>()) {
        if (!box->validator())
            box->setValidator(new NulFreeText(box));
    }
    for (QPlainTextEdit* box : screen->findChildren<QPlainTextEdit*>()) {
        if (box->property(kNulGuardProperty).toBool())
            continue;
        box->setProperty(kNulGuardProperty, true);
        QTextDocument* document = box->document();
        QObject::connect(document, &QTextDocument::contentsChange, box,
                         [document](int position, int, int added) { removeNuls(document, position, added); });
        removeNuls(document, 0, document->characterCount());
    }
}

QString boxText(const QPlainTextEdit* box)
{
    // The raw text keeps non-breaking spaces that the plain-text export would turn
    // into blanks; line and paragraph breaks both become CR LF.
    return core::withCrLf(box->document()->toRawText());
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
