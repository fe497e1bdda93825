#pragma once

#include "data/clients/SearchFilter.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

namespace data {

class ConnectionScope;

// One client whose next follow-up falls on the day asked for.
struct FollowUpRow {
    std::optional<QTime> time;
    QString clientName;
    QString company;
    QString status; // empty when the client has no status or its status row is gone
    QString phone;
};

// The clients to follow up on that day, in the order they were added (by ClientID), the
// same on every engine.
std::vector<FollowUpRow> readFollowUpRows(const ConnectionScope& open, const QDate& day);

// The results screen's selection of the same clients.
SearchFilter followUpFilter(const QDate& day);

} // namespace data
