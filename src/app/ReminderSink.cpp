/*
 * Shows due follow-up reminders through the desktop notification service on the session D-Bus, or
 * as a tray balloon where there is none, and turns a click on a reminder back into its client's
 * number through the clicked signal. makeDesktopReminderSink picks the service when it already
 * owns its name or can be started on demand. The D-Bus sink learns which notification number names
 * which client from the asynchronous Notify reply, and forgets it when the service reports that
 * notification closed. The tray sink remembers only the last client shown. Both word every
 * reminder through the shared title and body.
 */
#include "app/ReminderSink.h"

#include "app/Artwork.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QIcon>
#include <QSystemTrayIcon>

namespace app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action key sent with the caption "Open client" in each Notify call; ActionInvoked reports
// this key when the notification itself is clicked.
const QString kOpenAction = QStringLiteral("default");

// The desktop's notification service. Its "default" action is a click on the
// notification itself; each notification's number tells which client it named.
class DesktopNotifications : public ReminderSink {
    Q_OBJECT
public:
    DesktopNotifications(const QDBusConnection& bus, QObject* parent) : ReminderSink(parent), m_bus(bus)
    {
        // Both subscriptions are made in the constructor, before any Notify call, so no click or
        // close on a shown notification is missed. The slots are matched by their signatures, so
        // the macro strings must match the slot declarations below.
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(actionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(notificationClosed(uint, uint)));
    }

    void show(const data::DueFollowUp& followUp) override
    {
        QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("org.quorvendale.Quorvendale")},
                                {QStringLiteral("category"), QStringLiteral("x-quorvendale.followup")}};
        // Notify's arguments in the notification standard's order: application name, 0 for a new
        // notification rather than a replacement, icon, summary, body, actions as key/caption
        // pairs, hints, and -1 for the server's own expiry time.
        notify << QStringLiteral("Quorvendale") << 0U << QStringLiteral("org.quorvendale.Quorvendale")
               << title(followUp) << body(followUp) << QStringList{kOpenAction, QStringLiteral("Open client")} << hints
               << -1;
        // Asked without waiting, so a slow notification service never holds up the screens.
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
        // The client number is copied out so the lambda keeps no reference to followUp, which may
        // be gone when the reply arrives.
        const qint64 clientId = followUp.clientId;
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, clientId](QDBusPendingCallWatcher* call) {
            const QDBusPendingReply<uint> reply = *call;
            // Only a delivered notification number is mapped. After a failure there is no number
            // to match, so no click can be reported for that reminder.
            if (reply.isValid())
                m_clients.insert(reply.value(), clientId);
            else
                qWarning("Follow-up reminder not shown: %s", qPrintable(reply.error().message()));
            // The watcher is parented to the sink, so without deleteLater one watcher would pile
            // up per reminder until the sink itself is destroyed.
            call->deleteLater();
        });
    }

private slots:
    void actionInvoked(uint id, const QString& action)
    {
        // Clicks on other programs' notifications carry unknown numbers and are ignored. So is a
        // click that comes before its Notify reply has been mapped.
        if (action == kOpenAction && m_clients.contains(id))
            emit clicked(m_clients.value(id));
    }
    // Drops the mapping whatever the reason for closing, so m_clients holds only numbers whose
    // close has not yet been reported. Numbers this sink never stored are simply absent.
    void notificationClosed(uint id, uint /*reason*/) { m_clients.remove(id); }

private:
    QDBusConnection m_bus;
    QHash<uint, qint64> m_clients;
};

// Where no notification service runs: a balloon from the tray icon, which shows one
// message at a time, so a click belongs to the last one shown.
class TrayMessages : public ReminderSink {
public:
    explicit TrayMessages(QObject* parent) : ReminderSink(parent), m_tray(QIcon(artwork::programIcon(64)), this)
    {
        m_tray.setToolTip(QStringLiteral("Quorvendale"));
        connect(&m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            // Zero means no reminder has been shown yet, so a click then reports nothing.
            if (m_lastClient != 0)
                emit clicked(m_lastClient);
        });
    }

    void show(const data::DueFollowUp& followUp) override
    {
        // The balloon comes from the tray icon, so the icon is made visible on every reminder
        // before its message is shown.
        m_tray.show();
        // Overwritten on each reminder, so a click on a balloon always reports the newest client,
        // even if an older balloon was clicked.
        m_lastClient = followUp.clientId;
        m_tray.showMessage(title(followUp), body(followUp), QIcon(artwork::programIcon(64)));
    }

private:
    QSystemTrayIcon m_tray;
    qint64 m_lastClient = 0;
};

bool hasNotificationService(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusConnectionInterface* names = bus.interface();
    // Both queries wait for their replies. A service that is not running but can be activated
    // still counts, because the bus starts it at the first call.
    return names->isServiceRegistered(kService).value() || names->activatableServiceNames().value().contains(kService);
}

} // namespace

QString ReminderSink::title(const data::DueFollowUp& followUp)
{
    return QStringLiteral("Follow-up: %1").arg(followUp.clientName);
}

QString ReminderSink::body(const data::DueFollowUp& followUp)
{
    // The time is shown in 12-hour form: 14:05 becomes "02:05 PM".
    const QString time = followUp.at.time().toString(QStringLiteral("hh:mm AP"));
    // With no company the body is only the time, e.g. "Due at 02:05 PM"; otherwise "Acme, due at
    // 02:05 PM".
    if (followUp.company.isEmpty())
        return QStringLiteral("Due at %1").arg(time);
    return QStringLiteral("%1, due at %2").arg(followUp.company, time);
}

ReminderSink* makeDesktopReminderSink(QObject* parent)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (hasNotificationService(bus))
        return new DesktopNotifications(bus, parent);
    return new TrayMessages(parent);
}

// Exposed for the test on a private session bus.
ReminderSink* makeDBusReminderSink(const QDBusConnection& bus, QObject* parent)
{
    // No service check is made here, so on a bus without the service every Notify fails and only
    // the warning is logged.
    return new DesktopNotifications(bus, parent);
}

} // namespace app

#include "ReminderSink.moc"
