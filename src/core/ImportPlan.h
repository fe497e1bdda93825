#pragma once

#include "core/DuplicateRules.h"
#include "core/ImportFile.h"
#include "core/ImportMapping.h"
#include "core/NewClientEntries.h"

#include <QHash>
#include <QMultiHash>
#include <QString>
#include <optional>
#include <vector>

namespace core {

// The dry run of a client import: which rows of the file would become clients, which
// are refused and why, and which look like clients the program already has.

// The longest value a cell may hold; a longer one is a damaged or binary file.
constexpr int kLongestCell = 65535;

// Statuses, countries and cities by name ignoring letter case, and the entries a
// client gets when the file leaves them out.
struct ImportLookups {
    struct City {
        qint16 id = 0;
        qint16 countryId = 0;
    };
    QHash<QString, qint16> statuses;
    QHash<QString, qint16> countries;
    QMultiHash<QString, City> cities;
    QHash<qint16, QString> countryNames;
    qint16 defaultStatusId = 1;
    qint16 defaultCityId = 0;
    QString defaultCityName;
};
QString lookupKey(const QString& name);

// What happens to a status or city the program does not know.
enum class UnknownEntry { Refuse, UseDefault, Add };

struct ImportOptions {
    UnknownEntry unknownStatus = UnknownEntry::Refuse;
    UnknownEntry unknownCity = UnknownEntry::Refuse;
};

struct LikelyDuplicate {
    DuplicateRule rule = DuplicateRule::Email;
    bool withinFile = false; // owner is then a line of the file, else a client ID
    qint64 owner = 0;
};

struct PlannedClient {
    int line = 0;
    NewClientEntries entries;
    QString newStatus; // to be added before the client is written
    QString newCity;   // to be added to entries' country before the client is written
    qint16 newCityCountry = 0;
    std::optional<LikelyDuplicate> duplicate;
};

struct RefusedRow {
    int line = 0;
    QString reason;
};

struct NewCity {
    QString name;
    qint16 countryId = 0;
    bool operator==(const NewCity&) const = default;
};

struct ImportPlan {
    std::vector<PlannedClient> clients;
    std::vector<RefusedRow> refused;
    QStringList newStatuses;
    std::vector<NewCity> newCities;
    int duplicates = 0;
};

// Checks every row of the table against the lookups and the clients already stored
// (by client ID) and earlier rows of the same file (by line).
ImportPlan planImport(const ImportTable& table, const ColumnMapping& mapping, const ImportLookups& lookups,
                      const DuplicateIndex& stored, const ImportOptions& options);

// The rows to store, each with its client-added log block stamped with the importing
// user and the moment; likely duplicates only when the user chose to add them. Needs
// a plan without new statuses or cities (add them, then plan again).
std::vector<data::NewClient> clientsToWrite(const ImportPlan& plan, bool addDuplicates, const LogStamp& stamp);

// A one-line account of a likely duplicate for the summary.
QString describeDuplicate(const LikelyDuplicate& duplicate);

} // namespace core
