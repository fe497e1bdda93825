#pragma once

#include <QDateTime>
#include <QString>

namespace app {

// Who changed something and when, as the synchronisation's screens show it: the local
// day and time, "someone" when the name is not known.
QString changedByAt(const QString& who, const QDateTime& at);

// A client as the user knows it: a number the server has not yet given is said so.
QString clientCaption(qint64 clientId, const QString& name);

} // namespace app
