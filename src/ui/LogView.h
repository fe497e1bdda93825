#pragma once

#include <QPlainTextEdit>

namespace ui {

// A box that shows a stored text and gives it back exactly, CR LF line ends
// included (a text document keeps only its own paragraph breaks).
class LogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    QString logText() const { return m_text; }
    void setLogText(const QString& text);

private:
    QString m_text;
};

} // namespace ui
