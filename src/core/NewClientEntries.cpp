#include "core/NewClientEntries.h"

#include "core/Formats.h"

namespace core {
namespace {

const qint16 kStatusWhenNoneChosen = 1;

} // namespace

std::optional<NewClientRefusal> checkNewClient(const NewClientEntries& entries)
{
    // Only the empty text is refused: a name of blanks is the user's choice.
    if (entries.clientName.isEmpty())
        return NewClientRefusal{QStringLiteral("Client Name is mandatory to add a client"), NewClientField::ClientName};
    if (entries.company.isEmpty())
        return NewClientRefusal{QStringLiteral("Company field is mandatory to add a client"), NewClientField::Company};
    // A country without cities, or one just picked, leaves no city chosen; storing a
    // city the user never chose would file the client in the wrong place.
    if (!entries.cityId)
        return NewClientRefusal{QStringLiteral("Please select a city to add a client"), NewClientField::City};
    return std::nullopt;
}

LogStamp stampAt(const QString& user, const QDateTime& moment)
{
    return {user, core::formatDayMonthName(moment.date()), core::formatTimeOfWriting(moment.time())};
}

data::NewClient buildNewClient(const NewClientEntries& entries, const LogStamp& stamp)
{
    data::NewClient row;
    row.clientName = entries.clientName;
    row.statusId = entries.statusId.value_or(kStatusWhenNoneChosen);
    row.comments = clientAddedBlock(stamp, core::formatDayMonthName(entries.followUpDate),
                                    core::formatPaddedTime(entries.followUpTime), entries.comments);
    row.followUpOn = entries.followUpDate;
    row.followUpTime = entries.followUpTime;
    row.designation = entries.designation;
    row.email = entries.email;
    row.phone = entries.phone;
    row.cityId = entries.cityId.value_or(0);
    row.company = entries.company;
    row.companyType = entries.companyType;
    row.companySize = entries.companySize.isEmpty() ? QStringLiteral("0") : entries.companySize;
    row.companyDescription =
        entries.companyDescription.isEmpty() ? QStringLiteral("No Description Added") : entries.companyDescription;
    return row;
}

} // namespace core
