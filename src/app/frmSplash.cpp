/*
 * Shows the start-up picture as a frameless, fixed-size window centred on the primary screen, then
 * hands over to the login screen. Three things can trigger the handover: the single-shot
 * two-second timer started when the window is shown, any key, or a mouse press on the picture.
 * Each calls giveWay, which uses m_gone so that the login screen is shown only once. The window
 * then closes and deletes itself.
 */
#include "app/frmSplash.h"

#include "app/Artwork.h"
#include "ui/Look.h"
#include "ui/Screens.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

class SplashPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The picture is rebuilt only when the widget's size changes, so ordinary repaints reuse
        // the cached pixmap.
        if (m_picture.size() != size())
            m_picture = artwork::splashPicture(size());
        QPainter(this).drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // Closing deletes the splash, so giveWay's close() is its end.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ui::twipsToPixels(7110), ui::twipsToPixels(3720));
    setFocusPolicy(Qt::StrongFocus);

    m_picture = new SplashPicture(this);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->installEventFilter(this);
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(m_picture);

    // The label is a child of the picture, so it is drawn over the picture at the bottom right
    // instead of beside it.
    m_version = new QLabel(QStringLiteral("Version 1.0"), m_picture);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_version->setFont(ui::namedFont(QStringLiteral("Arial"), 12, true));
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_version->setAttribute(Qt::WA_TranslucentBackground);
    ui::setForeground(m_version, 0x00EAF1F4);
    auto* pictureLayout = new QVBoxLayout(m_picture);
    pictureLayout->setContentsMargins(12, 12, 16, 12);
    pictureLayout->addStretch();
    pictureLayout->addWidget(m_version);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(2000);
    connect(m_timer, &QTimer::timeout, this, &frmSplash::giveWay);

    // Centred before it is shown. With no primary screen, the window stays where the system places
    // it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A later show event does not restart a running timer. After the splash has given way, none is
    // started at all.
    if (!m_timer->isActive() && !m_gone)
        m_timer->start();
    // Taking focus lets the first keypress reach keyPressEvent instead of another window.
    activateWindow();
    setFocus();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    giveWay();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonPress) {
        giveWay();
        // Returning true consumes the press, so the picture does nothing more with it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::giveWay()
{
    // The timer, a key and a click may all arrive; only the first one counts.
    if (m_gone)
        return;
    m_gone = true;
    m_timer->stop();
    // With WA_DeleteOnClose, close() schedules deletion instead of deleting at once, so the next
    // line still runs on a live object.
    close();
    ui::Screens::show(ui::Screen::Login);
}

} // namespace app
