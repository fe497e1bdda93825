#pragma once

#include <QCollator>
#include <QLocale>

namespace core {

// The locale whose alphabet orders texts: the user's own, or English when the
// desktop names no language (the "C" locale would order by character code and put
// "Åland" after "Zimbabwe").
QLocale readingLocale();

// A collator for that locale: letters with accents next to their plain letters,
// letter case a tie-break only. Not to be shared between threads.
QCollator readingCollator();

} // namespace core
