#pragma once

#include <QString>

namespace core {

// Names, passwords and types are stored without the spaces typed around them. Only
// the space character counts: other blanks belong to the text.
QString withoutOuterSpaces(const QString& typed);

} // namespace core
