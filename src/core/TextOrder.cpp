/*
 * Supplies the locale and collator that order texts. Numeric mode is off, so "10" sorts before
 * "9".
 */
#include "core/TextOrder.h"

namespace core {

QLocale readingLocale()
{
    const QLocale user;
    if (user.language() == QLocale::C)
        return QLocale(QLocale::English);
    return user;
}

QCollator readingCollator()
{
    QCollator collator(readingLocale());
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    return collator;
}

} // namespace core
