#pragma once

#include <QString>
#include <QStringList>

namespace admin {

// A new city is stored without the spaces around the typed name.
QString cityNameToStore(const QString& typed);

// Whether a country already has a city of exactly this stored name. The comparison
// is case-sensitive: "delhi" and "Delhi" are two cities.
bool cityNameTaken(const QStringList& existingNames, const QString& nameToStore);

} // namespace admin
