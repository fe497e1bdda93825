#pragma once

#include <QString>

namespace ui {

// A caption as a label or button shows it, with `key` underlined: the first word
// starting with that letter, else its first appearance, either case. An `&` of the
// caption itself stays a plain character.
QString withAccessKey(const QString& caption, QChar key);

// Text for a label with a buddy, where `&` would otherwise mark an access key; for
// names typed by users (a user called "R&D" must not lose the "&").
QString withoutAccessKeys(const QString& text);

} // namespace ui
