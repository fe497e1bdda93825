#pragma once

#include <QString>
#include <QVariantList>

namespace data {

// The selection handed to the results screen: conditions with "?" placeholders
// (joined by " and ", no leading "where") and the values bound to them in order.
// An empty condition means every client.
struct SearchFilter {
    QString condition;
    QVariantList values;

    bool isEmpty() const { return condition.isEmpty(); }
    void clear()
    {
        condition.clear();
        values.clear();
    }
    bool operator==(const SearchFilter&) const = default;
};

// The one filter of the program, written by the search screen and by today's
// follow-ups, read by the results screen.
SearchFilter& currentSearchFilter();

} // namespace data
