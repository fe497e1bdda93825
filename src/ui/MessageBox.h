#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ui {

// Modal message boxes with the application's title. Tests switch on recording:
// then no box is built, every prompt is kept for reading, and the answer is the next
// queued one (or OK / Yes when none is queued).
class MessageBox {
public:
    // SaveAnywayCancel answers Ok for "Save anyway".
    enum class Buttons { Ok, OkCancel, YesNo, SaveAnywayCancel };
    enum class Answer { Ok, Cancel, Yes, No };
    enum class Icon { None, Critical };

    struct Shown {
        QString text;
        QString title;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
    };

    static QString applicationTitle() { return QStringLiteral("Quorvendale"); }

    static Answer show(QWidget* parent, const QString& text, Buttons buttons = Buttons::Ok,
                       const QString& title = applicationTitle(), Icon icon = Icon::None);
    // A failure of the database layer or another unexpected error.
    static void error(QWidget* parent, const QString& text);

    static void setRecording(bool on);
    static bool isRecording();
    static void setNextAnswer(Answer answer);
    static const QList<Shown>& shown();
    static QString lastText();
    static void clearShown();
};

} // namespace ui
