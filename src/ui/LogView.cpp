/*
 * Read-only wrapping text box that stores the given text untouched and displays it with CR LF
 * turned into LF.
 */
#include "ui/LogView.h"

namespace ui {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void LogView::setLogText(const QString& text)
{
    m_text = text;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(shown);
}

} // namespace ui
