/*
 * Keeps a calendar file of the follow-ups written into a folder chosen per user, with the folder
 * recorded in an INI settings file under the percent-encoded user name. start() records the user,
 * forgets the last fingerprint and failure, starts a repeating timer and checks once; each tick
 * then runs refresh(), which defers to write() only when a folder is set, no modal widget is up
 * and no connection is open. write() compares a fingerprint of the follow-ups plus today's date
 * with the one last written and rewrites the file only when they differ. It reports a failure
 * once, until a different failure or a success. The program-wide feed pointer lives in a
 * function-local static.
 */
#include "app/CalendarFeed.h"

#include "core/Clock.h"
#include "core/FollowUpCalendar.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/followups/CalendarFollowUps.h"
#include "search/CalendarCommands.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace app {
namespace {

CalendarFeed*& currentFeed()
{
    // programCalendarFeed and setProgramCalendarFeed share this one pointer through the returned
    // reference. It stays null until it is set.
    static CalendarFeed* feed = nullptr;
    return feed;
}

} // namespace

CalendarFeed* programCalendarFeed()
{
    return currentFeed();
}

void setProgramCalendarFeed(CalendarFeed* feed)
{
    currentFeed() = feed;
}

CalendarFeed::CalendarFeed(QString settingsFile, QObject* parent)
    : QObject(parent), m_settingsFile(std::move(settingsFile))
{
    // The timer is only connected here, not started. A feed does nothing until start() is called
    // at login.
    connect(&m_timer, &QTimer::timeout, this, &CalendarFeed::refresh);
}

QString CalendarFeed::defaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/calendar.ini");
}

QString CalendarFeed::settingsKey() const
{
    // User names may hold characters that settings keys treat as separators.
    return QString::fromLatin1(QUrl::toPercentEncoding(m_userName)) + QStringLiteral("/folder");
}

void CalendarFeed::start(const QString& userName)
{
    m_userName = userName;
    // Forgetting the fingerprint makes the first check after a login write the file, even if an
    // earlier user's check left the same fingerprint behind.
    m_lastFingerprint.clear();
    m_lastFailure.clear();
    m_timer.start(kCheckMs);
    refresh();
}

void CalendarFeed::stop()
{
    m_timer.stop();
    // With no user name, folder() and therefore filePath() return empty, so a later refresh()
    // returns at once.
    m_userName.clear();
}

QString CalendarFeed::folder() const
{
    if (m_userName.isEmpty())
        return {};
    // A new QSettings is read on every call, so a folder set by keepIn() or removed by turnOff()
    // is seen at the next check.
    return QSettings(m_settingsFile, QSettings::IniFormat).value(settingsKey()).toString();
}

QString CalendarFeed::filePath() const
{
    const QString where = folder();
    return where.isEmpty() ? QString() : QDir(where).filePath(core::calendarFileName());
}

bool CalendarFeed::keepIn(QWidget* parent, const QString& newFolder)
{
    const QFileInfo info(newFolder);
    if (!info.isDir() || !info.isWritable()) {
        ui::MessageBox::error(parent, QStringLiteral("The folder %1 cannot be written to, so the calendar file cannot "
                                                     "be kept there. Choose a folder of your own.")
                                          .arg(QDir::toNativeSeparators(newFolder)));
        return false;
    }
    const QString path = QDir(newFolder).filePath(core::calendarFileName());
    // The folder is recorded only after the export into it succeeds. A failed export leaves the
    // earlier folder, or none, in place.
    if (!search::exportFollowUpsTo(parent, search::recentAndComingFollowUps(), path))
        return false;
    QSettings(m_settingsFile, QSettings::IniFormat).setValue(settingsKey(), info.absoluteFilePath());
    // Forgetting the fingerprint and the last failure means the next timed check writes the file
    // again, and any failure there is reported afresh.
    m_lastFingerprint.clear();
    m_lastFailure.clear();
    return true;
}

void CalendarFeed::turnOff()
{
    // The user name and the timer are kept. refresh() finds no folder and does nothing until
    // keepIn() records one again.
    QSettings(m_settingsFile, QSettings::IniFormat).remove(settingsKey());
}

void CalendarFeed::refresh()
{
    const QString path = filePath();
    if (path.isEmpty())
        return;
    // Not beneath another handler's open connection, nor while a question is up.
    if (QApplication::activeModalWidget() || data::isConnectionOpen())
        return;
    write(QApplication::activeWindow());
}

void CalendarFeed::write(QWidget* parent)
{
    QString failure;
    try {
        QString fingerprint;
        {
            data::ConnectionScope connection;
            // The inner block ends this ConnectionScope before the export runs. The ISO date is
            // appended so the file is rewritten once the day turns, even when no follow-up
            // changed.
            fingerprint = data::followUpsFingerprint(connection) + u'/' + core::Clock::today().toString(Qt::ISODate);
        }
        if (fingerprint == m_lastFingerprint)
            return;
        failure = core::exportFollowUps(search::recentAndComingFollowUps(), filePath(), core::Clock::now()).failure;
        // The fingerprint is recorded only on success, so a failed write is tried again at every
        // check.
        if (failure.isEmpty())
            m_lastFingerprint = fingerprint;
    } catch (const data::DbError& error) {
        // The database may be out of reach for a moment; the next check tries again.
        qWarning("Calendar file: %s", qPrintable(error.message()));
        return;
    }
    // A success sets m_lastFailure to empty, so a later failure is reported again. A repeat of the
    // failure already reported stays silent.
    if (failure.isEmpty() || failure == m_lastFailure) {
        m_lastFailure = failure;
        return;
    }
    m_lastFailure = failure;
    ui::MessageBox::error(parent, QStringLiteral("The follow-ups calendar file could not be kept up to date. Choose "
                                                 "another folder under Client → Keep Calendar File Up to Date….\n\n") +
                                      failure);
}

} // namespace app
