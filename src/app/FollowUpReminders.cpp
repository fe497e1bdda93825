/*
 * Shows reminders for follow-ups that have come due, once per user for each follow-up time, and
 * plans the next check on a single-shot timer. check() reads the due follow-ups and the next
 * follow-up's time through one ConnectionScope. It passes the unseen ones to the sink, records
 * each in the INI settings file under the user and client, and restarts the timer for the time
 * left until the next follow-up, capped at the longest wait. A click on a reminder in the sink is
 * re-emitted as openClient. The program-wide instance pointer lives in a function-local static.
 */
#include "app/FollowUpReminders.h"

#include "app/ReminderSink.h"
#include "core/Clock.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "search/frmResults.h"
#include "ui/Screens.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace app {
namespace {

FollowUpReminders*& currentReminders()
{
    static FollowUpReminders* reminders = nullptr;
    return reminders;
}

} // namespace

FollowUpReminders* programReminders()
{
    return currentReminders();
}

void setProgramReminders(FollowUpReminders* reminders)
{
    currentReminders() = reminders;
}

void showClientInResults(qint64 clientId)
{
    // The add and search screens are hidden first, so the results screen for this client is the
    // one left showing.
    ui::Screens::hide(ui::Screen::AddClient);
    ui::Screens::hide(ui::Screen::Search);
    search::showResults(data::clientFilter(clientId));
    if (QWidget* mainWindow = ui::Screens::find(ui::Screen::MainWindow)) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
}

FollowUpReminders::FollowUpReminders(ReminderSink* sink, const QString& settingsFile, QObject* parent)
    : QObject(parent), m_sink(sink), m_settingsFile(settingsFile)
{
    // The timer fires once; every check() starts it again with a new wait, so the wait can follow
    // the next follow-up's time.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FollowUpReminders::check);
    // The sink's signal is connected straight to this object's signal, which forwards each click
    // as openClient.
    connect(m_sink, &ReminderSink::clicked, this, &FollowUpReminders::openClient);
}

QString FollowUpReminders::defaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/reminders.ini");
}

void FollowUpReminders::start(const QString& userName)
{
    m_userName = userName;
    // The first check runs at once, so follow-ups already due at login show immediately; it also
    // starts the timer.
    check();
}

void FollowUpReminders::stop()
{
    m_timer.stop();
    m_userName.clear();
}

void FollowUpReminders::check()
{
    // After stop(), a call that still arrives returns without restarting the timer.
    if (m_userName.isEmpty())
        return;
    if (QApplication::activeModalWidget() || data::isConnectionOpen()) {
        // The short wait retries soon after the question closes, instead of waiting the full
        // minute.
        m_timer.start(kWhileAskingWaitMs);
        return;
    }
    const QDateTime now = core::Clock::now();
    std::optional<QDateTime> next;
    try {
        data::ConnectionScope connection;
        for (const data::DueFollowUp& followUp : data::followUpsDueBy(connection, now)) {
            // The stored ISO time must equal this follow-up's time, so a follow-up moved to a new
            // time counts as unseen and is shown again.
            if (wasShown(followUp))
                continue;
            m_sink->show(followUp);
            markShown(followUp);
        }
        next = data::nextFollowUpAfter(connection, now);
    } catch (const data::DbError& error) {
        // A reminder is a courtesy: a database that cannot be reached now is tried
        // again at the next check instead of interrupting the user.
        qWarning("Follow-up reminders: %s", qPrintable(error.message()));
    }
    qint64 wait = kLongestWaitMs;
    // When the read failed, next stays empty and the wait is a full minute. A next follow-up 90 s
    // away also waits 60 000 ms, and one already past gives a negative span that is clamped to 0,
    // so the check runs at once.
    if (next)
        wait = std::clamp<qint64>(now.msecsTo(*next), 0, kLongestWaitMs);
    m_timer.start(static_cast<int>(wait));
}

QString FollowUpReminders::key(qint64 clientId) const
{
    // User names may hold characters that settings keys treat as separators.
    return QString::fromLatin1(QUrl::toPercentEncoding(m_userName)) + u'/' + QString::number(clientId);
}

bool FollowUpReminders::wasShown(const data::DueFollowUp& followUp) const
{
    const QSettings settings(m_settingsFile, QSettings::IniFormat);
    // A new QSettings is opened on each call, so the file is read as it stands now.
    return settings.value(key(followUp.clientId)).toString() == followUp.at.toString(Qt::ISODate);
}

void FollowUpReminders::markShown(const data::DueFollowUp& followUp)
{
    // Only the latest follow-up of a client is kept, so the file grows with the
    // clients reminded of, not with time.
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.setValue(key(followUp.clientId), followUp.at.toString(Qt::ISODate));
    settings.sync();
}

} // namespace app
