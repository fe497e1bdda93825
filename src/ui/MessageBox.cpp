#include "ui/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace ui {
namespace {

struct Recorder {
    bool on = false;
    QQueue<MessageBox::Answer> answers;
    QList<MessageBox::Shown> shown;
};

Recorder& recorder()
{
    static Recorder r;
    return r;
}

MessageBox::Answer defaultAnswer(MessageBox::Buttons buttons)
{
    return buttons == MessageBox::Buttons::YesNo ? MessageBox::Answer::Yes : MessageBox::Answer::Ok;
}

MessageBox::Answer runRealBox(QWidget* parent, const MessageBox::Shown& box)
{
    QMessageBox dialog(parent);
    dialog.setWindowTitle(box.title);
    dialog.setText(box.text);
    dialog.setIcon(box.icon == MessageBox::Icon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon);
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
        dialog.button(QMessageBox::Ok)->setText(QStringLiteral("Save anyway"));
        dialog.setDefaultButton(QMessageBox::Cancel);
        break;
    }
    switch (dialog.exec()) {
    case QMessageBox::Ok:
        return MessageBox::Answer::Ok;
    case QMessageBox::Yes:
        return MessageBox::Answer::Yes;
    case QMessageBox::No:
        return MessageBox::Answer::No;
    default:
        // Closing the box counts as its negative answer.
        return box.buttons == MessageBox::Buttons::YesNo ? MessageBox::Answer::No : MessageBox::Answer::Cancel;
    }
}

} // namespace

MessageBox::Answer MessageBox::show(QWidget* parent, const QString& text, Buttons buttons, const QString& title,
                                    Icon icon)
{
    const Shown box{text, title, buttons, icon};
    Recorder& r = recorder();
    if (!r.on)
        return runRealBox(parent, box);
    r.shown.append(box);
    return r.answers.isEmpty() ? defaultAnswer(buttons) : r.answers.dequeue();
}

void MessageBox::error(QWidget* parent, const QString& text)
{
    show(parent, text, Buttons::Ok, applicationTitle(), Icon::Critical);
}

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

const QList<MessageBox::Shown>& MessageBox::shown()
{
    return recorder().shown;
}

QString MessageBox::lastText()
{
    return recorder().shown.isEmpty() ? QString() : recorder().shown.constLast().text;
}

void MessageBox::clearShown()
{
    recorder().shown.clear();
}

} // namespace ui
