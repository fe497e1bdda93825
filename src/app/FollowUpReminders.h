#pragma once

#include "data/followups/FollowUpReminders.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace app {

class ReminderSink;

// While a user is logged in, shows a reminder for each follow-up as its date and time
// come, naming the client and the company. A follow-up is reminded of once per user:
// what was shown is kept in a settings file, so logging out and in again, or starting
// the program anew, does not repeat it; a follow-up moved to another time is new.
//
// One single-shot timer waits for the next follow-up (read with one indexed query),
// but never longer than a minute, so follow-ups that others add or move are noticed.
class FollowUpReminders : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongestWaitMs = 60 * 1000;
    // How soon a check put off by a question on screen is tried again.
    static constexpr int kWhileAskingWaitMs = 2 * 1000;

    FollowUpReminders(ReminderSink* sink, const QString& settingsFile, QObject* parent = nullptr);

    // The per-user settings file used when none is given.
    static QString defaultSettingsFile();

    void start(const QString& userName);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // How long until the next check, in milliseconds.
    int nextCheckInMs() const { return m_timer.interval(); }

    // Shows what has come due and plans the next check; the timer calls it. While a
    // modal question is on screen the check is put off: that question may belong to
    // database work still under way (the server's password, asked halfway through
    // opening the connection), and a check now would open the same connection a
    // second time beneath it and ask again.
    void check();

signals:
    // The user clicked the reminder of this client.
    void openClient(qint64 clientId);

private:
    bool wasShown(const data::DueFollowUp& followUp) const;
    void markShown(const data::DueFollowUp& followUp);
    QString key(qint64 clientId) const;

    ReminderSink* m_sink;
    QString m_settingsFile;
    QString m_userName;
    QTimer m_timer;
};

// The reminders of the running program, set up by main(); null where a test builds
// the main window on its own, so tests never show reminders or write their file.
FollowUpReminders* programReminders();
void setProgramReminders(FollowUpReminders* reminders);

// Brings the main window forward with the results screen showing just this client.
void showClientInResults(qint64 clientId);

} // namespace app
