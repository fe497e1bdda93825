/*
 * Turns a typed city name into its stored form and checks it against a country's existing names.
 */
#include "core/CityRules.h"

#include "core/Spaces.h"

namespace core {

QString cityNameToStore(const QString& typed)
{
    return withoutOuterSpaces(typed);
}

bool cityNameTaken(const QStringList& existingNames, const QString& nameToStore)
{
    return existingNames.contains(nameToStore, Qt::CaseInsensitive);
}

} // namespace core
