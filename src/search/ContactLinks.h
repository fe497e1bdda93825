#pragma once

#include <QUrl>
#include <QWidget>

class QPlainTextEdit;
class QToolButton;

namespace search {

// The address the desktop's mail program is opened with: every address in the text
// (one per line, or separated by commas or semicolons). Invalid when there is none.
QUrl mailtoUrl(const QString& emailText);
// The number the desktop's dialer is called with: the first number in the text, its
// digits with a leading "+" kept. Invalid when the text holds no digits.
QUrl telUrl(const QString& phoneText);

// "Write E-mail" and "Call" beside a client's details. They live outside the details
// panel, which is disabled while it only shows a client, and follow what its e-mail
// and phone boxes hold.
class ContactLinks : public QWidget {
    Q_OBJECT
public:
    ContactLinks(QPlainTextEdit* emailBox, QPlainTextEdit* phoneBox, QWidget* parent = nullptr);

    QToolButton* cmdMail() const { return m_mail; }
    QToolButton* cmdCall() const { return m_call; }

private:
    void follow();

    QPlainTextEdit* m_emailBox;
    QPlainTextEdit* m_phoneBox;
    QToolButton* m_mail;
    QToolButton* m_call;
};

} // namespace search
