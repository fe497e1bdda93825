#include "data/engine/TextMatch.h"

#include <QHash>
#include <algorithm>

namespace data {
namespace {

constexpr char32_t kAnyRun = U'%';

// Calls visit(character) for each Unicode character of the text.
template <typename Visit> void forEachCharacter(const QString& text, Visit visit)
{
    for (const char32_t c : text.toUcs4())
        visit(c);
}

QString fromCharacter(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

bool isAsciiAlphanumeric(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

char32_t folded(char32_t c)
{
    return QChar::toCaseFolded(c);
}

// A letter outside A-Z that folds into it (the long s, the Kelvin sign) stays on its
// own: otherwise plain ASCII letters would have cases beyond ASCII, and no index that
// folds ASCII only could serve them.
bool staysOnItsOwn(char32_t c)
{
    return c >= 0x80 && folded(c) < 0x80;
}

// Every character by the character it folds to, for those that fold to another one.
const QHash<char32_t, QString>& foldingSources()
{
    static const QHash<char32_t, QString> sources = [] {
        QHash<char32_t, QString> map;
        for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
            if (QChar::isSurrogate(c) || folded(c) == c || staysOnItsOwn(c))
                continue;
            map[folded(c)] += QString::fromUcs4(&c, 1);
        }
        return map;
    }();
    return sources;
}

QString globLiteral(char32_t c)
{
    // In a glob these are wildcards or open a set; inside a set they are literal.
    if (c == U'*' || c == U'?' || c == U'[')
        return QStringLiteral("[") + fromCharacter(c) + u']';
    return fromCharacter(c);
}

QString regexLiteral(char32_t c)
{
    // A backslash before any character that is not a letter or digit makes it literal.
    if (c < 0x80 && !isAsciiAlphanumeric(c))
        return u'\\' + fromCharacter(c);
    return fromCharacter(c);
}

// One character of a pattern: itself, or the set of its cases.
template <typename Literal> QString characterPattern(char32_t c, Literal literal)
{
    const QString variants = caseVariants(c);
    if (variants.size() == fromCharacter(c).size())
        return literal(c);
    return u'[' + variants + u']';
}

template <typename Literal> QString pattern(const QString& typed, const QString& anyRun, Literal literal)
{
    QString out;
    forEachCharacter(typed, [&](char32_t c) { out += c == kAnyRun ? anyRun : characterPattern(c, literal); });
    return out;
}

} // namespace

QString caseVariants(char32_t c)
{
    if (staysOnItsOwn(c))
        return fromCharacter(c);
    const char32_t target = folded(c);
    return fromCharacter(target) + foldingSources().value(target);
}

bool foldsAsAscii(const QString& text)
{
    bool ascii = true;
    forEachCharacter(text, [&](char32_t c) {
        const QList<uint> variants = caseVariants(c).toUcs4();
        if (variants.size() > 1 && std::any_of(variants.cbegin(), variants.cend(), [](uint v) { return v >= 0x80; }))
            ascii = false;
    });
    return ascii;
}

QString literalLead(const QString& typed)
{
    const qsizetype anyRun = typed.indexOf(u'%');
    return anyRun < 0 ? typed : typed.left(anyRun);
}

QString globPattern(const QString& typed, TextMatchKind kind)
{
    QString out = pattern(typed, QStringLiteral("*"), globLiteral);
    if (kind != TextMatchKind::StartsWith)
        out.prepend(u'*');
    if (kind != TextMatchKind::EndsWith)
        out += u'*';
    return out;
}

QString regexPattern(const QString& typed, TextMatchKind kind)
{
    QString out = pattern(typed, QStringLiteral(".*"), regexLiteral);
    if (kind == TextMatchKind::StartsWith)
        out.prepend(u'^');
    if (kind == TextMatchKind::EndsWith)
        out += u'$';
    return out;
}

} // namespace data
