#pragma once

#include <QString>
#include <QStringList>

namespace data {

// How a typed text matches a stored one, whatever the engine: letter case does not
// count for any alphabet, and accents do ("ärzte" finds "Ärzte", not "Arzte"). Two
// characters match when Unicode folds them to the same one, so Greek σ, ς and Σ
// find each other and Cyrillic д finds Д. Turkish dotted İ folds to nothing else and
// matches only itself, dotless ı likewise, while i and I match each other. The few
// characters outside A-Z that fold into it (the long s ſ, the Kelvin sign) match only
// themselves.
//
// The engines' own case-insensitive operators disagree (SQLite's like folds A-Z only,
// a PostgreSQL server folds by its locale), so the program spells each letter's
// cases out in a pattern the engine matches literally: a glob on SQLite, a regular
// expression on PostgreSQL.

// The letters that match the character, itself included; one character for a
// character without cases.
QString caseVariants(char32_t character);

// Whether each letter of the text matches only ASCII letters, so that an engine's
// ASCII-only case folding (SQLite's like) decides exactly as caseVariants() does.
bool foldsAsAscii(const QString& text);

// The part of a typed text before its first '%' (the user's "any run of characters").
QString literalLead(const QString& typed);

enum class TextMatchKind { StartsWith, Contains, EndsWith };

// The typed text (a '%' in it matching any run of characters, every other character
// only itself) as a pattern for SQLite's glob.
QString globPattern(const QString& typed, TextMatchKind kind);
// The same for PostgreSQL's "~" (an advanced regular expression).
QString regexPattern(const QString& typed, TextMatchKind kind);

} // namespace data
