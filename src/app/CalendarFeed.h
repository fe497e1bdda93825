#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace app {

// Keeps the user's follow-ups as a calendar file in a folder of the user's choosing,
// written again whenever a follow-up changed on any desk, so that a calendar program
// subscribed to the file shows the change within minutes. The folder is kept per user
// in its own settings file; the check runs from login to logout.
class CalendarFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckMs = 60 * 1000;

    explicit CalendarFeed(QString settingsFile, QObject* parent = nullptr);
    static QString defaultSettingsFile();

    void start(const QString& userName);
    void stop();

    // The folder kept up to date for the logged-in user; empty when none.
    QString folder() const;
    // Writes the file there now and keeps it up to date from then on. A folder that
    // cannot be written is refused with a message, and nothing changes.
    bool keepIn(QWidget* parent, const QString& folder);
    // Stops keeping the file; the file itself stays.
    void turnOff();

    // Writes the file again when a follow-up changed since the last time (or the day
    // turned). A failure is told once, not at every check.
    void refresh();
    // Where the file is written; empty when none.
    QString filePath() const;

private:
    QString settingsKey() const;
    void write(QWidget* parent);

    QString m_settingsFile;
    QString m_userName;
    QString m_lastFingerprint;
    QString m_lastFailure;
    QTimer m_timer;
};

// The feed of the running program, set up by main(); null where a test builds the
// main window on its own.
CalendarFeed* programCalendarFeed();
void setProgramCalendarFeed(CalendarFeed* feed);

} // namespace app
