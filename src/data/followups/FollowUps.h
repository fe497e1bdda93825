#pragma once

#include <QDate>

namespace data {

// How many clients have their next follow-up on the given day; the shared
// connection must be open.
qint64 countFollowUpsOn(const QDate& day);

} // namespace data
