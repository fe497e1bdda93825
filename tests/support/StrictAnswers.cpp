/*
 * Fails the running test, quoting the box's text, whenever a question box has no prepared answer.
 */
#include "support/StrictAnswers.h"

#include "ui/MessageBox.h"

#include <QTest>

void failOnUnansweredQuestions()
{
    ui::MessageBox::setUnansweredHandler([](const ui::MessageBox::Shown& box) {
        const QByteArray message = "a question was shown that the test did not answer: " + box.text.toUtf8();
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    });
}
