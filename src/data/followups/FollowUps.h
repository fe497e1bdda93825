#pragma once

#include <QDate>

namespace data {

class ConnectionScope;

// How many clients have their next follow-up on the given day.
qint64 countFollowUpsOn(const ConnectionScope& open, const QDate& day);

} // namespace data
