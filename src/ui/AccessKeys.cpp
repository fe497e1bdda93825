/*
 * Builds Qt captions: every `&` of the caption is doubled so it shows as itself, and withAccessKey
 * puts one single `&` before the letter keyPosition picks.
 */
#include "ui/AccessKeys.h"

namespace ui {
namespace {

qsizetype keyPosition(const QString& caption, QChar key)
{
    const QChar wanted = key.toLower();
    qsizetype anywhere = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i).toLower() != wanted)
            continue;
        // A match that opens a word wins at once: "Save As" with 'a' gives 5, not the earlier 'a'
        // at 1.
        if (i == 0 || !caption.at(i - 1).isLetterOrNumber())
            return i;
        if (anywhere < 0)
            anywhere = i;
    }
    return anywhere;
}

} // namespace

QString withoutAccessKeys(const QString& text)
{
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

QString withAccessKey(const QString& caption, QChar key)
{
    const qsizetype at = keyPosition(caption, key);
    if (at < 0)
        return withoutAccessKeys(caption);
    return withoutAccessKeys(caption.left(at)) + u'&' + withoutAccessKeys(caption.mid(at));
}

} // namespace ui
