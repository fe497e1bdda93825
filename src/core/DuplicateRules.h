#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace core {

// When two clients are likely the same lead: the same e-mail ignoring letter case,
// the same phone digits, or the same company and client name ignoring letter case
// and blanks. Each key is empty when its values are missing (no e-mail, fewer than
// kFewestPhoneDigits digits, no company or no name), and an empty key matches nothing.
constexpr int kFewestPhoneDigits = 5;

struct DuplicateKeys {
    QString email;
    QString phoneDigits;
    QString companyAndName;
};

DuplicateKeys duplicateKeys(const QString& clientName, const QString& company, const QString& email,
                            const QString& phone);

// The digits of a phone number ("+91 (80) 555-0101" -> "91805550101").
QString phoneDigits(const QString& phone);

// Which rule two clients share first, or nothing.
enum class DuplicateRule { Email, Phone, CompanyAndName };
std::optional<DuplicateRule> sharedRule(const DuplicateKeys& a, const DuplicateKeys& b);
QString duplicateRuleCaption(DuplicateRule rule);

// Clients already known, by each key, to the number that names them (a client ID
// or a line of the file).
class DuplicateIndex {
public:
    struct Match {
        qint64 owner = 0;
        DuplicateRule rule = DuplicateRule::Email;
    };

    void add(const DuplicateKeys& keys, qint64 owner);
    std::optional<Match> find(const DuplicateKeys& keys) const;
    void reserve(qsizetype clients);

private:
    QHash<QString, qint64> m_email;
    QHash<QString, qint64> m_phone;
    QHash<QString, qint64> m_companyAndName;
};

} // namespace core
