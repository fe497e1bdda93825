/*
 * Shows the about dialog: the application title, a version built from three constants, a
 * description, an etched separator, and OK and System Info buttons. System Info calls StartSysInfo
 * with the launcher held in the dialog. That launcher defaults to the system's own and can be
 * swapped before the click. The dialog's size is fixed from a designed width and height, and only
 * the height grows to fit the wrapped text.
 */
#include "admin/frmAbout.h"

#include "ui/Look.h"
#include "ui/MessageBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {
namespace {

// The three parts of the version text, which versionText joins with dots.
constexpr int kMajor = 1;
constexpr int kMinor = 0;
constexpr int kRevision = 0;

constexpr quint32 kTitleBlue = 0x00C00000;
constexpr quint32 kVersionGrey = 0x00404040;

const QString kDescription = QStringLiteral(
    ":quorvendale: helps you streamline your sales process. It helps you record details of all the transactions and "
    "discussions that have taken place with respect to each of the clients.\n\n"
    "For further details about the product visit - www.quorvendale.example");

// The etched separator: a grey line with a white one just below it.
QWidget* etchedLine()
{
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);
    QPalette palette = line->palette();
    // The sunken line draws with the Dark and Light roles, so setting both fixes its two colours
    // whatever the style's palette holds.
    palette.setColor(QPalette::Dark, ui::colorFromBgr(0x00808080));
    palette.setColor(QPalette::Light, Qt::white);
    line->setPalette(palette);
    return line;
}

} // namespace

QString frmAbout::versionText()
{
    // With the constants 1, 0 and 0 this gives "Version 1.0.0".
    return QStringLiteral("Version %1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    const QString title = ui::MessageBox::applicationTitle();
    setWindowTitle(QStringLiteral("About ") + title);
    // No minimise or maximise hints are listed, so the box shows only its title, system menu and
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_title->setFont(ui::sansBold(24));
    ui::setForeground(m_title, kTitleBlue);
    m_version = new QLabel(versionText());
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_version->setFont(ui::sansBold());
    ui::setForeground(m_version, kVersionGrey);
    m_description = new QLabel(kDescription);
    m_description->setObjectName(QStringLiteral("lblDescription"));
    m_description->setWordWrap(true);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    // OK is the default button, so Enter dismisses the box.
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_sysInfo = new QPushButton(QStringLiteral("&System Info..."));
    m_sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // Auto-default is off here, so focus on System Info does not take Enter away from OK.
    m_sysInfo->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // The launcher is read at click time, so one set through setSystemInfoLauncher after
    // construction is the one used.
    connect(m_sysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(this, m_launcher); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_sysInfo);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_version);
    layout->addWidget(m_description, 1);
    layout->addWidget(etchedLine());
    layout->addLayout(bottom);
    m_ok->setFocus();

    // The designed size, grown where the desktop's fonts need more room for the
    // wrapped description.
    const int width = ui::twipsToPixels(5730);
    // The height is the larger of the designed height and what the layout needs at that width; the
    // width stays fixed.
    setFixedSize(width, std::max(ui::twipsToPixels(3555), heightForWidth(width)));
}

void frmAbout::done(int result)
{
    QDialog::done(result);
    // After done hides the dialog with its result, close runs as well, so every way of dismissing
    // ends in a close.
    close();
}

} // namespace admin
