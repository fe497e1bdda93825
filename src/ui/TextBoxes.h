#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

namespace ui {

// A multi-line box's text with CR LF between its lines, as the rest of the program
// stores and joins texts. Every other character comes back exactly as typed.
QString boxText(const QPlainTextEdit* box);

// Empties every text box (single- and multi-line) on the screen. Combo boxes, date
// and time pickers and labels keep what they show.
void ClearTextBoxes(QWidget* screen);

} // namespace ui
