#pragma once

#include "core/RelativeDates.h"
#include "core/SearchCriteria.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace core {

// An entry picked in one of the search screen's lists, with the name it had when the
// search was saved, so that a removed one can be named when the search is opened.
struct PickedEntry {
    int id = 0;
    QString name;
    bool operator==(const PickedEntry&) const = default;
};

// A date range of the search screen: fixed dates, or a range named by its meaning.
struct SavedRange {
    std::optional<QDate> from;
    std::optional<QDate> to;
    std::optional<RelativeRange> relative; // when set, from and to are not used
    bool operator==(const SavedRange&) const = default;
};

// The owner picked: "Mine" stays the person who runs the search (so one search saved
// for everyone shows each their own), an account stays that account.
struct SavedOwner {
    bool mine = false;
    PickedEntry account; // when not mine
    bool operator==(const SavedOwner&) const = default;
};

// What a saved search keeps: the text boxes, the picked entries and the date ranges.
struct SavedCriteria {
    // The text boxes; its lists and dates are not used (see below).
    SearchCriteria texts;
    QList<PickedEntry> statuses;
    QList<PickedEntry> cities;
    QList<PickedEntry> countries;
    SavedRange followUp;
    SavedRange lastModified;
    std::optional<SavedOwner> owner; // none for "<Any>"
    bool operator==(const SavedCriteria&) const;
};

// A small versioned JSON text. Keys it does not know are ignored when read, so that
// a search saved by a newer program (with criteria this one lacks) still opens with
// the rest; a text that is no such JSON reads as no criteria and says so in `problem`.
QByteArray criteriaToText(const SavedCriteria& saved);
SavedCriteria criteriaFromText(const QByteArray& text, QString* problem = nullptr);

// The criteria to search with on `today` by the person whose account is myAccountId
// (none when no account names them: "Mine" then finds nothing): relative ranges
// become that day's dates.
SearchCriteria resolveCriteria(const SavedCriteria& saved, const QDate& today,
                               std::optional<qint64> myAccountId = std::nullopt);

// The identifiers that still exist, by list.
struct KnownEntries {
    QSet<int> statuses;
    QSet<int> cities;
    QSet<int> countries;
    QSet<int> accounts;
};

// Takes out the picked entries that no longer exist and returns one sentence for
// each list that lost any, naming them.
QStringList dropRemovedEntries(SavedCriteria& saved, const KnownEntries& known);

} // namespace core
