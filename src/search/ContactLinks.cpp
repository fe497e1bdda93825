/*
 * Builds mail and call links from the free text in a client's e-mail and phone boxes. pieces
 * splits that text into trimmed parts. mailtoUrl keeps the parts that look like addresses, and
 * telUrl takes the first part that holds digits. ContactLinks enables its two buttons only while
 * the matching URL is valid, and it checks again on every text change. A click hands the URL to
 * the desktop.
 */
#include "search/ContactLinks.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>

namespace search {
namespace {

QStringList pieces(const QString& text)
{
    // The expression is static, so it is built once. A slash also separates pieces, so "a / b"
    // gives two.
    static const QRegularExpression separators(QStringLiteral("[\\r\\n,;/]+"));
    QStringList parts;
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts;
}

QToolButton* linkButton(const QString& name, const QString& caption, const QString& toolTip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

QUrl mailtoUrl(const QString& emailText)
{
    QStringList addresses;
    for (const QString& part : pieces(emailText)) {
        // This is a rough test only. A piece needs an "@" and no inner space, so "ask at desk" is
        // left out.
        if (part.contains(u'@') && !part.contains(u' '))
            addresses << part;
    }
    if (addresses.isEmpty())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // All addresses are joined by commas into one path, so a single message opens addressed to
    // each of them.
    url.setPath(addresses.join(u','));
    return url;
}

QUrl telUrl(const QString& phoneText)
{
    for (const QString& part : pieces(phoneText)) {
        // A "+" counts only at the very start of the trimmed piece. For example, "+44 (20) 123"
        // gives "+4420123".
        QString number = part.startsWith(u'+') ? QStringLiteral("+") : QString();
        for (const QChar c : part) {
            if (c.isDigit())
                number += c;
        }
        // At least one digit beyond any "+" is needed. A piece such as "ext." or a lone "+" is
        // skipped, and the next piece is tried.
        if (number.size() > (number.startsWith(u'+') ? 1 : 0))
            return QUrl(QStringLiteral("tel:") + number);
    }
    return QUrl();
}

ContactLinks::ContactLinks(QPlainTextEdit* emailBox, QPlainTextEdit* phoneBox, QWidget* parent)
    : QWidget(parent), m_emailBox(emailBox), m_phoneBox(phoneBox)
{
    setObjectName(QStringLiteral("frameContactLinks"));
    m_mail = linkButton(QStringLiteral("cmdMail"), QStringLiteral("Write &E-mail"),
                        QStringLiteral("Write an e-mail to the client"), this);
    m_call = linkButton(QStringLiteral("cmdCall"), QStringLiteral("Ca&ll"), QStringLiteral("Call the client"), this);
    connect(m_mail, &QToolButton::clicked, this,
            [this] { QDesktopServices::openUrl(mailtoUrl(m_emailBox->toPlainText())); });
    connect(m_call, &QToolButton::clicked, this,
            [this] { QDesktopServices::openUrl(telUrl(m_phoneBox->toPlainText())); });
    connect(m_emailBox, &QPlainTextEdit::textChanged, this, &ContactLinks::follow);
    connect(m_phoneBox, &QPlainTextEdit::textChanged, this, &ContactLinks::follow);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(m_mail);
    layout->addWidget(m_call);
    // Called once here, so the buttons start in the state that the boxes' present text calls for.
    follow();
}

void ContactLinks::follow()
{
    m_mail->setEnabled(mailtoUrl(m_emailBox->toPlainText()).isValid());
    m_call->setEnabled(telUrl(m_phoneBox->toPlainText()).isValid());
}

} // namespace search
