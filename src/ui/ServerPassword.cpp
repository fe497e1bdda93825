#include "ui/ServerPassword.h"

#include "data/Connection.h"
#include "ui/MessageBox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace ui {

void installServerPasswordPrompt()
{
    data::setServerPasswordPrompt([](const QString& user, const QString& server) -> std::optional<QString> {
        // The question comes in the middle of database work, under its wait cursor.
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        bool given = false;
        const QString password = QInputDialog::getText(
            nullptr, MessageBox::applicationTitle(),
            QStringLiteral("Password of the database user %1 on the server %2:").arg(user, server), QLineEdit::Password,
            QString(), &given);
        QGuiApplication::restoreOverrideCursor();
        if (!given)
            return std::nullopt;
        return password;
    });
}

} // namespace ui
