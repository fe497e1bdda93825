/*
 * Reduces a client's name, company, e-mail and phone to comparable keys, then matches them.
 * Matching is pairwise through sharedRule, or against many clients through DuplicateIndex's three
 * hash maps. A key is empty when its field gives nothing usable, and empty keys never match.
 */
#include "core/DuplicateRules.h"

namespace core {
namespace {

// Drops every whitespace character, inner ones too, so "Ann Lee" and "AnnLee" fold to the same
// text.
QString withoutBlanks(const QString& text)
{
    QString folded;
    folded.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            folded.append(c);
    return folded;
}

template <typename Map> void addKey(Map& map, const QString& key, qint64 owner)
{
    // The first client with a key stays its owner, so a match names the earliest one.
    if (!key.isEmpty() && !map.contains(key))
        map.insert(key, owner);
}

} // namespace

QString phoneDigits(const QString& phone)
{
    QString digits;
    for (QChar c : phone)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

DuplicateKeys duplicateKeys(const QString& clientName, const QString& company, const QString& email,
                            const QString& phone)
{
    DuplicateKeys keys;
    // Trimmed and case-folded, so letter case and outer spaces do not count.
    keys.email = email.trimmed().toCaseFolded();
    keys.phoneDigits = phoneDigits(phone);
    // A number with fewer than kFewestPhoneDigits digits gives no phone key, rather than matching
    // loosely.
    if (keys.phoneDigits.size() < kFewestPhoneDigits)
        keys.phoneDigits.clear();
    const QString name = withoutBlanks(clientName).toCaseFolded();
    const QString firm = withoutBlanks(company).toCaseFolded();
    // Both parts are needed. The separator character between them keeps company "ab" with name "c"
    // apart from company "a" with name "bc".
    if (!name.isEmpty() && !firm.isEmpty())
        keys.companyAndName = firm + QChar(u'\x1F') + name;
    return keys;
}

std::optional<DuplicateRule> sharedRule(const DuplicateKeys& a, const DuplicateKeys& b)
{
    // The checks run in the order e-mail, phone, then company and name, so the first shared key
    // decides the rule that is reported.
    if (!a.email.isEmpty() && a.email == b.email)
        return DuplicateRule::Email;
    if (!a.phoneDigits.isEmpty() && a.phoneDigits == b.phoneDigits)
        return DuplicateRule::Phone;
    if (!a.companyAndName.isEmpty() && a.companyAndName == b.companyAndName)
        return DuplicateRule::CompanyAndName;
    return std::nullopt;
}

QString duplicateRuleCaption(DuplicateRule rule)
{
    switch (rule) {
    case DuplicateRule::Email:
        return QStringLiteral("same e-mail");
    case DuplicateRule::Phone:
        return QStringLiteral("same phone number");
    case DuplicateRule::CompanyAndName:
        return QStringLiteral("same company and client name");
    }
    // Reached only for a value outside the three cases.
    return {};
}

void DuplicateIndex::add(const DuplicateKeys& keys, qint64 owner)
{
    addKey(m_email, keys.email, owner);
    addKey(m_phone, keys.phoneDigits, owner);
    addKey(m_companyAndName, keys.companyAndName, owner);
}

std::optional<DuplicateIndex::Match> DuplicateIndex::find(const DuplicateKeys& keys) const
{
    // Pairs each map with the probe key and its rule, searched in the same order as sharedRule, so
    // both report the same rule first.
    const std::pair<const QHash<QString, qint64>*, std::pair<const QString*, DuplicateRule>> lookups[] = {
        {&m_email, {&keys.email, DuplicateRule::Email}},
        {&m_phone, {&keys.phoneDigits, DuplicateRule::Phone}},
        {&m_companyAndName, {&keys.companyAndName, DuplicateRule::CompanyAndName}}};
    for (const auto& [map, key] : lookups) {
        if (key.first->isEmpty())
            continue;
        const auto found = map->constFind(*key.first);
        if (found != map->constEnd())
            return Match{found.value(), key.second};
    }
    return std::nullopt;
}

void DuplicateIndex::reserve(qsizetype clients)
{
    m_email.reserve(clients);
    m_phone.reserve(clients);
    m_companyAndName.reserve(clients);
}

} // namespace core
