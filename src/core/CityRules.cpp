#include "core/CityRules.h"

#include "core/Spaces.h"

namespace admin {

QString cityNameToStore(const QString& typed)
{
    return withoutOuterSpaces(typed);
}

bool cityNameTaken(const QStringList& existingNames, const QString& nameToStore)
{
    return existingNames.contains(nameToStore, Qt::CaseSensitive);
}

} // namespace admin
