#pragma once

#include "data/clients/SearchFilter.h"

#include <QString>

class QWidget;

namespace search {

// How far back the follow-ups of a calendar reach, so that a missed one still shows.
constexpr int kCalendarPastDays = 30;

// Every client's follow-ups from kCalendarPastDays ago on.
data::SearchFilter recentAndComingFollowUps();

// "Export Follow-ups…": asks where, then writes the follow-ups of the clients that meet
// the filter as a calendar file and says how it went.
void exportFollowUpsCommand(QWidget* parent, const data::SearchFilter& filter);
// The same without asking; true when the file was written.
bool exportFollowUpsTo(QWidget* parent, const data::SearchFilter& filter, const QString& path);

} // namespace search
