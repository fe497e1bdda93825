#pragma once

#include "data/clients/SearchFilter.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace data {

class ConnectionScope;

// A client whose follow-up has a date and a time of day.
struct DueFollowUp {
    qint64 clientId = 0;
    QString clientName;
    QString company;
    QDateTime at;
};

// The first follow-up moment strictly after `moment` (follow-ups without a time of day
// have no moment). One statement served by the index on the follow-up date.
std::optional<QDateTime> nextFollowUpAfter(const ConnectionScope& open, const QDateTime& moment);

// The follow-ups of `moment`'s day whose time of day has come by `moment`.
std::vector<DueFollowUp> followUpsDueBy(const ConnectionScope& open, const QDateTime& moment);

// The results screen's selection of one client.
SearchFilter clientFilter(qint64 clientId);

} // namespace data
