#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace app {

// The start-up picture. It gives way to the login screen after two seconds, at the
// first typed key or at a click on the picture, whichever comes first.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    QWidget* Picture1() const { return m_picture; }
    QLabel* lblVersion() const { return m_version; }
    QTimer* Timer1() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void giveWay();

    QWidget* m_picture = nullptr;
    QLabel* m_version = nullptr;
    QTimer* m_timer = nullptr;
    bool m_gone = false;
};

} // namespace app
