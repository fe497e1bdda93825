/*
 * Words shared by the synchronisation dialogs: who changed something and when, and how a client is
 * named.
 */
#include "app/SyncWording.h"

#include "core/Formats.h"
#include "data/offline/LocalCopy.h"
#include "search/ResultsGrid.h"

namespace app {

QString changedByAt(const QString& who, const QDateTime& at)
{
    const QString name = who.isEmpty() ? QStringLiteral("someone") : who;
    // An invalid time gives the name alone, e.g. "someone" when neither name nor time is known.
    if (!at.isValid())
        return name;
    const QDateTime local = at.toLocalTime();
    return QStringLiteral("%1, %2 %3")
        .arg(name, core::formatDayMonthName(local.date()), core::formatShortTime(local.time()));
}

QString clientCaption(qint64 clientId, const QString& name)
{
    // A provisional number shows the shared caption, e.g. "Smith (caption)"; otherwise "Smith
    // (42)".
    const QString number =
        data::offline::isProvisionalClientId(clientId) ? search::provisionalClientCaption() : QString::number(clientId);
    return QStringLiteral("%1 (%2)").arg(name, number);
}

} // namespace app
