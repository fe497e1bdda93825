#pragma once

#include "data/clients/SearchFilter.h"

#include <QDate>
#include <vector>

namespace data {

class ConnectionScope;

// Clients whose next follow-up falls on one day.
struct FollowUpsOnDay {
    QDate day;
    qint64 clients = 0;
};

// Every day from `first` for `days` days, each with its number of follow-ups (days
// without any are listed with 0). One indexed, grouped count.
std::vector<FollowUpsOnDay> countFollowUpsPerDay(const ConnectionScope& open, const QDate& first, int days);

// The results screen's selection of the clients that carry one status.
SearchFilter statusFilter(qint16 statusId);

} // namespace data
