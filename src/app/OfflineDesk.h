#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <thread>

class QWidget;

namespace app {

// How often the server is looked for while offline, how long one look may take, and
// how often the copy is brought up to date while online.
struct OfflineDeskTiming {
    int reconnectCheckMs = 30 * 1000;
    int connectTimeoutSeconds = 3;
    int pullEveryMs = 15 * 60 * 1000;
};

// The window's side of a desk that keeps a local copy of a team server: it hears when
// the program goes offline or back, watches quietly for the server while offline and
// synchronises as soon as it answers, synchronises on demand, and keeps the copy up
// to date while online (after each login and now and then).
class OfflineDesk : public QObject {
    Q_OBJECT
public:
    using Timing = OfflineDeskTiming;

    explicit OfflineDesk(QWidget* window, const Timing& timing = Timing());
    ~OfflineDesk() override;
    OfflineDesk(const OfflineDesk&) = delete;
    OfflineDesk& operator=(const OfflineDesk&) = delete;

    // Whether this desk keeps a copy (a person logged in on a server data source).
    static bool keepsCopy();

    // After an online login: brings the copy up to date (its first fill is long work,
    // with Cancel) and keeps doing so now and then.
    void startAfterLogin();
    // Sends what the copy kept from an earlier offline spell, or else pulls.
    void refresh();
    // At logout: the copy is no longer the next person's, and nothing runs meanwhile.
    void stop();
    // The "Synchronise now" command; an automatic synchronisation says less. True when
    // the desk is in step with the server afterwards.
    bool synchronise(bool automatic);
    // Brings the copy up to date with the server; quiet ones report no failure.
    bool pull(bool quiet);
    // The "Reset Local Copy" command: after the user agrees (warned of changes not yet
    // sent), the copy is removed and made again from the server. Only online, since
    // offline the desk works on that copy. True when a new copy was made.
    bool resetCopy();

    QTimer* reconnectTimer() { return &m_reconnect; }

signals:
    // On the window's thread, each time the program goes offline or back online.
    void offlineChanged(bool offline);

private:
    void followMode(bool offline);
    void lookForServer();
    void serverLooked(bool answers);
    bool mayRunLongWorkNow() const;

    QPointer<QWidget> m_window;
    Timing m_timing;
    QTimer m_reconnect;
    QTimer m_pull;
    std::thread m_look;
    std::atomic<bool> m_looking{false};
    bool m_busy = false;
    bool m_toldAutomaticFailure = false;
};

} // namespace app
