/*
 * Shows message boxes either as real QMessageBox dialogs or, while recording is on, records each
 * request and answers it from a queue of scripted answers. Every public call builds a Shown
 * description and hands it to present, which checks the single process-wide Recorder. A recorded
 * box with only Ok always answers Ok. Any other box takes the queue's head only when its buttons
 * offer that answer; otherwise the unanswered handler is told and the box's negative answer is
 * returned.
 */
#include "ui/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace ui {
namespace {

// Answers are consumed first in, first out; shown keeps every recorded box in the order presented.
struct Recorder {
    bool on = false;
    QQueue<MessageBox::Answer> answers;
    QList<MessageBox::Shown> shown;
    MessageBox::UnansweredHandler unanswered;
};

Recorder& recorder()
{
    static Recorder r;
    return r;
}

// Ok for an Ok-only box, Cancel for the three with a Cancel button, No for YesNo. A value outside
// the enum also reaches the final return.
MessageBox::Answer negativeAnswer(MessageBox::Buttons buttons)
{
    switch (buttons) {
    case MessageBox::Buttons::Ok:
        return MessageBox::Answer::Ok;
    case MessageBox::Buttons::OkCancel:
    case MessageBox::Buttons::SaveAnywayCancel:
    case MessageBox::Buttons::ReloadOverwriteCancel:
        return MessageBox::Answer::Cancel;
    case MessageBox::Buttons::YesNo:
        break;
    }
    return MessageBox::Answer::No;
}

// Which answers a set of buttons can give; YesNo and any unlisted value fall through to Yes or No.
bool offers(MessageBox::Buttons buttons, MessageBox::Answer answer)
{
    switch (buttons) {
    case MessageBox::Buttons::Ok:
        return answer == MessageBox::Answer::Ok;
    case MessageBox::Buttons::OkCancel:
    case MessageBox::Buttons::SaveAnywayCancel:
        return answer == MessageBox::Answer::Ok || answer == MessageBox::Answer::Cancel;
    case MessageBox::Buttons::ReloadOverwriteCancel:
        return answer == MessageBox::Answer::Reload || answer == MessageBox::Answer::Overwrite ||
               answer == MessageBox::Answer::Cancel;
    case MessageBox::Buttons::YesNo:
        break;
    }
    return answer == MessageBox::Answer::Yes || answer == MessageBox::Answer::No;
}

MessageBox::Answer recordedAnswer(Recorder& r, const MessageBox::Shown& box)
{
    // An Ok-only box neither consumes a queued answer nor calls the handler.
    if (box.buttons == MessageBox::Buttons::Ok)
        return MessageBox::Answer::Ok;
    // An answer the box does not offer stays at the head for a later box. With Reload queued, a
    // YesNo box answers No and pendingAnswers stays 1.
    if (!r.answers.isEmpty() && offers(box.buttons, r.answers.head()))
        return r.answers.dequeue();
    if (r.unanswered)
        r.unanswered(box);
    return negativeAnswer(box.buttons);
}

// Reload first, Cancel the default: nothing is lost by a stray Enter.
MessageBox::Answer askReloadOrOverwrite(QMessageBox& dialog)
{
    // Custom buttons are told apart by comparing the clicked button's pointer. Closing the dialog
    // or pressing Escape matches neither, so the result is Cancel.
    QPushButton* reload = dialog.addButton(QStringLiteral("&Reload"), QMessageBox::AcceptRole);
    QPushButton* overwrite = dialog.addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole);
    dialog.setDefaultButton(dialog.addButton(QMessageBox::Cancel));
    dialog.exec();
    if (dialog.clickedButton() == reload)
        return MessageBox::Answer::Reload;
    if (dialog.clickedButton() == overwrite)
        return MessageBox::Answer::Overwrite;
    return MessageBox::Answer::Cancel;
}

MessageBox::Answer runRealBox(QWidget* parent, const MessageBox::Shown& box)
{
    QMessageBox dialog(parent);
    dialog.setWindowTitle(box.title);
    dialog.setText(box.text);
    dialog.setIcon(box.icon == MessageBox::Icon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon);
    if (!box.detail.isEmpty())
        dialog.setDetailedText(box.detail);
    // Handled before the switch because these buttons are custom, not standard; this is why the
    // matching case below is empty.
    if (box.buttons == MessageBox::Buttons::ReloadOverwriteCancel)
        return askReloadOrOverwrite(dialog);
    switch (box.buttons) {
    case MessageBox::Buttons::Ok:
        dialog.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageBox::Buttons::OkCancel:
        dialog.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        dialog.setDefaultButton(QMessageBox::Ok);
        break;
    case MessageBox::Buttons::YesNo:
        dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        dialog.setDefaultButton(QMessageBox::Yes);
        break;
    case MessageBox::Buttons::SaveAnywayCancel:
        dialog.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // Only the label changes; a click still returns QMessageBox::Ok and so is reported as
        // Answer::Ok.
        dialog.button(QMessageBox::Ok)->setText(QStringLiteral("&Save anyway"));
        dialog.setDefaultButton(QMessageBox::Cancel);
        break;
    case MessageBox::Buttons::ReloadOverwriteCancel:
        break;
    }
    // exec returns the standard button clicked; Cancel and a closed window both land in the
    // default branch.
    switch (dialog.exec()) {
    case QMessageBox::Ok:
        return MessageBox::Answer::Ok;
    case QMessageBox::Yes:
        return MessageBox::Answer::Yes;
    case QMessageBox::No:
        return MessageBox::Answer::No;
    default:
        // Closing the box counts as its negative answer.
        return negativeAnswer(box.buttons);
    }
}

} // namespace

namespace {

MessageBox::Answer present(QWidget* parent, const MessageBox::Shown& box)
{
    Recorder& r = recorder();
    if (!r.on)
        return runRealBox(parent, box);
    // Appended before answering, so an unanswered handler already finds this box in shown().
    r.shown.append(box);
    return recordedAnswer(r, box);
}

} // namespace

MessageBox::Answer MessageBox::show(QWidget* parent, const QString& text, Buttons buttons, const QString& title,
                                    Icon icon)
{
    return present(parent, Shown{text, title, buttons, icon, QString()});
}

void MessageBox::error(QWidget* parent, const QString& text)
{
    error(parent, text, QString());
}

void MessageBox::error(QWidget* parent, const QString& text, const QString& detail)
{
    // Errors always use the application title, the critical icon and a single Ok. In recording
    // mode they return at once without touching the queue.
    present(parent, Shown{text, applicationTitle(), Buttons::Ok, Icon::Critical, detail});
}

// Switching in either direction drops queued answers and the shown record; the unanswered handler
// is kept.
void MessageBox::setRecording(bool on)
{
    recorder().on = on;
    recorder().answers.clear();
    recorder().shown.clear();
}

bool MessageBox::isRecording()
{
    return recorder().on;
}

void MessageBox::setNextAnswer(Answer answer)
{
    recorder().answers.enqueue(answer);
}

void MessageBox::setUnansweredHandler(UnansweredHandler handler)
{
    recorder().unanswered = std::move(handler);
}

int MessageBox::pendingAnswers()
{
    return static_cast<int>(recorder().answers.size());
}

const QList<MessageBox::Shown>& MessageBox::shown()
{
    return recorder().shown;
}

QString MessageBox::lastText()
{
    // Empty when nothing has been recorded since the last clear.
    return recorder().shown.isEmpty() ? QString() : recorder().shown.constLast().text;
}

// Queued answers are left in place.
void MessageBox::clearShown()
{
    recorder().shown.clear();
}

} // namespace ui
