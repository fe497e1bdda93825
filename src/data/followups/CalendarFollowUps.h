#pragma once

#include "data/clients/SearchFilter.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

namespace data {

class ConnectionScope;

// One client's next follow-up, as a calendar shows it.
struct FollowUpEvent {
    qint64 clientId = 0;
    QString clientName;
    QString company;
    QDate day;
    std::optional<QTime> time; // none: the follow-up has a day only
    QString log;               // the whole interaction log, newest block first
    // The client row's change count: it grows with every change of the client.
    qint64 revision = 0;
};

// The follow-ups of the clients that meet the filter (as the results screen lists
// them), by day and time. Clients without a follow-up date have none.
std::vector<FollowUpEvent> readFollowUpEvents(const ConnectionScope& open, const SearchFilter& filter);

// The follow-ups from `first` on, every client's.
SearchFilter followUpsFromFilter(const QDate& first);

// A short text that changes whenever a follow-up may have changed (a client added,
// changed or removed on any desk), read with one aggregate statement, so that a
// calendar file is written again only when needed.
QString followUpsFingerprint(const ConnectionScope& open);

} // namespace data
