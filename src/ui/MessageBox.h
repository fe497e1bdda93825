#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// Modal message boxes with the application's title. Tests switch on recording:
// then no box is built and every prompt is kept for reading. A question (OK/Cancel,
// Yes/No) takes the next queued answer; a plain message needs none and leaves the
// queue alone. A question with no queued answer, or with one its buttons do not offer,
// gets its negative answer and is reported as unanswered, so a test never goes on
// down the path of a question it did not mean to answer.
class MessageBox {
public:
    // SaveAnywayCancel answers Ok for "Save anyway".
    enum class Buttons { Ok, OkCancel, YesNo, SaveAnywayCancel, ReloadOverwriteCancel };
    enum class Answer { Ok, Cancel, Yes, No, Reload, Overwrite };
    enum class Icon { None, Critical };

    struct Shown {
        QString text;
        QString title;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        // Shown on request under the text (the driver's own words for a failure).
        QString detail;
    };

    static QString applicationTitle() { return QStringLiteral("Quorvendale"); }

    static Answer show(QWidget* parent, const QString& text, Buttons buttons = Buttons::Ok,
                       const QString& title = applicationTitle(), Icon icon = Icon::None);
    // A failure of the database layer or another unexpected error.
    static void error(QWidget* parent, const QString& text);
    static void error(QWidget* parent, const QString& text, const QString& detail);

    using UnansweredHandler = std::function<void(const Shown&)>;

    static void setRecording(bool on);
    static bool isRecording();
    static void setNextAnswer(Answer answer);
    static void setUnansweredHandler(UnansweredHandler handler);
    // Answers queued but not yet taken by a question.
    static int pendingAnswers();
    static const QList<Shown>& shown();
    static QString lastText();
    static void clearShown();
};

} // namespace ui
