/*
 * Picks the locale for ordering texts, US English when the user's locale names no language, and a
 * case-sensitive, non-numeric collator for it.
 */
#include "ui/TextOrder.h"

namespace ui {

QLocale readingLocale()
{
    const QLocale user;
    if (user.language() == QLocale::C || user.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return user;
}

QCollator readingCollator()
{
    QCollator collator(readingLocale());
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    return collator;
}

} // namespace ui
