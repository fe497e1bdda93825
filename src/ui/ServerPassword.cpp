#include "ui/ServerPassword.h"

#include "data/engine/Connection.h"
#include "ui/AccessKeys.h"
#include "ui/MessageBox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace ui {

std::optional<QString> askServerPassword(QWidget* parent, const QString& user, const QString& server)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgServerPassword"));
    dialog.setWindowTitle(MessageBox::applicationTitle());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    // The label leads to the field, so an "&" in a name must stay a plain character.
    dialog.setLabelText(QStringLiteral("&Password of the database user %1 on the server %2:")
                            .arg(withoutAccessKeys(user), withoutAccessKeys(server)));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void installServerPasswordPrompt()
{
    data::setServerPasswordPrompt([](const QString& user, const QString& server) {
        // The question comes in the middle of database work, under its wait cursor.
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        std::optional<QString> password = askServerPassword(nullptr, user, server);
        QGuiApplication::restoreOverrideCursor();
        return password;
    });
}

} // namespace ui
