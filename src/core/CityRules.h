#pragma once

#include <QString>
#include <QStringList>

namespace core {

// A new city is stored without the spaces around the typed name.
QString cityNameToStore(const QString& typed);

// Whether a country already has a city of this stored name. Letter case does not
// count: "delhi" would be a second Delhi, which the database refuses as well.
bool cityNameTaken(const QStringList& existingNames, const QString& nameToStore);

} // namespace core
