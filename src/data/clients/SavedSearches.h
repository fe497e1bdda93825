#pragma once

#include <QString>
#include <vector>

namespace data {

class ConnectionScope;

// A search kept under a name: for its owner alone, or for everyone (no owner).
struct SavedSearch {
    qint64 id = 0;
    QString name;
    QString ownerName; // empty: everyone's
    QString criteria;  // the saved criteria's text (core/SavedCriteria.h)

    bool forEveryone() const { return ownerName.isEmpty(); }
};

// The user's own saved searches and everyone's, by name (the user's own first when
// two share a name).
std::vector<SavedSearch> readSavedSearches(const ConnectionScope& open, const QString& userName);

// Keeps the criteria under the name for the owner (empty: everyone), replacing a search
// of the same name (ignoring letter case) for the same owner; one transaction.
// Returns the saved search's identifier.
qint64 saveSearch(const ConnectionScope& open, const QString& name, const QString& ownerName, const QString& criteria);

// Removes one saved search; returns false when it was already gone.
bool deleteSavedSearch(const ConnectionScope& open, qint64 id);

} // namespace data
