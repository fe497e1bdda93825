/*
 * Looks for a stored client that the typed new-client entries likely repeat. The database lists
 * candidates, and the duplicate rules then judge each one.
 */
#include "core/DuplicateCheck.h"

#include "data/clients/ClientImport.h"
#include "data/engine/Connection.h"

namespace core {

std::optional<StoredDuplicate> findStoredDuplicate(const NewClientEntries& entries)
{
    const DuplicateKeys keys = duplicateKeys(entries.clientName, entries.company, entries.email, entries.phone);
    // With every key empty nothing could match, so the database is not queried.
    if (keys.email.isEmpty() && keys.phoneDigits.isEmpty() && keys.companyAndName.isEmpty())
        return std::nullopt;
    std::vector<data::ClientKeyRow> candidates;
    {
        data::ConnectionScope connection;
        // The e-mail is sent as typed, but only when its key is non-empty. The phone goes as its
        // digit key, and company and name go as typed.
        candidates = data::findDuplicateCandidates(connection, keys.email.isEmpty() ? QString() : entries.email,
                                                   keys.phoneDigits, entries.company, entries.clientName);
    }
    // The database narrows the search; the rules decide.
    for (const data::ClientKeyRow& row : candidates)
        if (const auto rule = sharedRule(keys, duplicateKeys(row.clientName, row.company, row.email, row.phone)))
            return StoredDuplicate{row.clientId, row.clientName, row.company, *rule};
    return std::nullopt;
}

QString duplicateQuestion(const StoredDuplicate& duplicate)
{
    return QStringLiteral("This client may already be stored (%1):\n\nClient ID %2, %3 of %4.\n\nSave anyway?")
        .arg(duplicateRuleCaption(duplicate.rule))
        .arg(duplicate.clientId)
        .arg(duplicate.clientName, duplicate.company);
}

} // namespace core
