#pragma once

#include "data/followups/FollowUpReminders.h"

#include <QObject>

class QDBusConnection;

namespace app {

// Where a follow-up reminder appears: the desktop's notification service, the tray,
// or a test's recorder. A click on a reminder reports the client it named.
class ReminderSink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void show(const data::DueFollowUp& followUp) = 0;

    // The reminder's wording, the same wherever it appears.
    static QString title(const data::DueFollowUp& followUp);
    static QString body(const data::DueFollowUp& followUp);

signals:
    void clicked(qint64 clientId);
};

// The desktop's notification service when the session has one, otherwise a message
// from the program's tray icon.
ReminderSink* makeDesktopReminderSink(QObject* parent);
// The notification service on the given bus, whether or not one runs there.
ReminderSink* makeDBusReminderSink(const QDBusConnection& bus, QObject* parent);

} // namespace app
