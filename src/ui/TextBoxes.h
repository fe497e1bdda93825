#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

namespace ui {

// A multi-line box's text with CR LF between its lines, as the rest of the program
// stores and joins texts. Every other character comes back exactly as typed.
QString boxText(const QPlainTextEdit* box);

// Keeps NUL characters out of every text box on the screen, single- and multi-line,
// whether typed, pasted, dropped or set by code: the database cannot store them. A
// line box that already checks its text with a validator of its own is left to it.
void refuseNulCharacters(QWidget* screen);

// Empties every text box (single- and multi-line) on the screen. Combo boxes, date
// and time pickers and labels keep what they show.
void ClearTextBoxes(QWidget* screen);

} // namespace ui
