#include "app/frmUser.h"

#include "app/MDIForm1.h"
#include "app/OfflineLogin.h"
#include "app/ProgramEnd.h"
#include "core/LoginCheck.h"
#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/offline/OfflineMode.h"
#include "data/schema/SchemaUpgrade.h"
#include "data/schema/UpgradeNotes.h"
#include "ui/Failures.h"
#include "ui/LongWork.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Screens.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr quint32 kGrey = 0x00C0C0C0;
constexpr quint32 kDarkRed = 0x00000080;
constexpr quint32 kRed = 0x000000FF;
constexpr quint32 kLabelText = 0x00404040;
constexpr quint32 kWhite = 0x00FFFFFF;

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QFont screenFont()
{
    return ui::namedFont(QStringLiteral("Times New Roman"), 12, true);
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(screenFont());
    ui::setForeground(label, kLabelText);
    return label;
}

QLineEdit* entryBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setFont(screenFont());
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, ui::colorFromBgr(kWhite));
    box->setPalette(palette);
    return box;
}

// What the last upgrade of the database changed in its rows, told to the first
// administrator who logs in after it, once.
void tellUpgradeNotes(QWidget* parent)
{
    const QStringList notes = data::takeUpgradeNotes();
    if (notes.isEmpty())
        return;
    ui::MessageBox::show(parent,
                         QStringLiteral("When this database was brought up to date for this version of "
                                        "Quorvendale, some names that must now be unique were stored more "
                                        "than once. They were numbered apart; every client and account "
                                        "kept its data.\n\n%1\n\nAn account whose user name changed logs in with "
                                        "its new name.")
                             .arg(notes.join(u'\n')));
}

// The first open of an older database brings its tables up to date, which on a large
// file takes minutes (its search index is made afresh): it runs as long work showing
// the rows done. A database already up to date opens at once and nothing shows.
// Where each person logs in to the server as themselves nothing opens before the
// login (the server's tables are upgraded by its owner). A failure to open is the
// login's to report, or to work offline on.
void bringDatabaseUpToDate(QWidget* parent)
{
    if (data::logsInAsPerson())
        return;
    try {
        ui::LongWork work(parent,
                          QStringLiteral("Bringing the database up to date for this version of Quorvendale.\n"
                                         "On a large database this takes a few minutes; please wait."),
                          ui::LongWork::NotCancellable);
        work.run([](ui::WorkReport& report) {
            const data::UpgradeProgressScope progress([&report](qint64 done, qint64 total) {
                report.setTotal(total);
                report.advanceTo(done);
            });
            const data::ConnectionScope connection;
        });
    } catch (const data::DbError&) {
    }
}

} // namespace

frmUser::frmUser(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("Quorvendale"));
    ui::setBackground(this, kGrey);
    buildControls();
    connect(m_enter, &QPushButton::clicked, this, &frmUser::login);
    connect(m_exit, &QPushButton::clicked, this, [] { endProgram(); });

    // The login box's own size, grown only where the desktop's fonts need more room.
    resize(QSize(ui::twipsToPixels(4335), ui::twipsToPixels(2850)).expandedTo(minimumSizeHint()));
    setFixedSize(size());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmUser::buildControls()
{
    m_comment = new QLabel(QStringLiteral("Enter Username and Password"), this);
    m_comment->setObjectName(QStringLiteral("lblusercomment"));
    m_comment->setFont(screenFont());
    m_comment->setAlignment(Qt::AlignCenter);
    m_comment->setWordWrap(true);
    ui::setForeground(m_comment, kDarkRed);

    QLabel* userLabel = captionLabel(QStringLiteral("Username :"), this);
    userLabel->setObjectName(QStringLiteral("lbluser"));
    m_user = entryBox(this);
    m_user->setObjectName(QStringLiteral("txtuser"));
    ui::nameControl(m_user, userLabel);

    QLabel* passwordLabel = captionLabel(QStringLiteral("Password  :"), this);
    passwordLabel->setObjectName(QStringLiteral("lblPassword"));
    m_password = entryBox(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    ui::nameControl(m_password, passwordLabel);

    m_enter = new QPushButton(QStringLiteral("&Enter"), this);
    m_enter->setObjectName(QStringLiteral("cmdUser"));
    m_enter->setDefault(true);
    m_exit = new QPushButton(QStringLiteral("E&xit"), this);
    m_exit->setObjectName(QStringLiteral("cmdExit"));
    m_exit->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(userLabel, 0, 0);
    fields->addWidget(m_user, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(m_password, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_enter);
    buttons->addWidget(m_exit);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_comment);
    layout->addStretch();
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
}

void frmUser::closeEvent(QCloseEvent* event)
{
    // The window stays as it is; the program ends around it.
    event->ignore();
    endProgram();
}

void frmUser::login()
{
    core::LoginResult result;
    bool offline = false;
    const QString userName = m_user->text();
    const QString password = m_password->text();
    // A copy named for whoever logged in before is not this person's.
    data::offline::setLocalCopyForFallback(QString());
    bringDatabaseUpToDate(this);
    const bool checked = ui::runReportingFailures(this, [&] {
        // Checking a password is deliberately slow; the wait cursor is gone before any message.
        const WaitCursor wait;
        try {
            result = core::checkLogin(userName, password);
        } catch (const data::DbError& error) {
            // A server out of reach lets the person in on what this desk kept of them.
            if (!isServerUnreachable(error))
                throw;
            data::discardConnection();
            const std::optional<core::LoginResult> kept = checkLoginOffline(userName, password);
            if (!kept)
                throw;
            result = *kept;
            offline = result.matched;
        }
    });
    if (!checked)
        return;
    if (!result.matched) {
        showLoginFailed();
        return;
    }
    // Without it the person cannot log in offline later; they are told, and go on.
    if (!offline)
        ui::runReportingFailures(this, [&] { keepLoginForOffline(userName, password, result.toolsEnabled); });
    auto* mainWindow = qobject_cast<MDIForm1*>(ui::Screens::load(ui::Screen::MainWindow));
    if (mainWindow)
        mainWindow->setToolsEnabled(result.toolsEnabled);
    data::CurrentUser().userName = userName;
    data::CurrentUser().firstActivation = true;
    data::CurrentUser().administrator = result.toolsEnabled;
    // Told now that the window listens.
    if (offline)
        data::offline::enterOfflineMode(QDateTime::currentDateTimeUtc());
    hide();
    ui::Screens::show(ui::Screen::MainWindow);
    if (result.toolsEnabled && !offline)
        tellUpgradeNotes(mainWindow);
}

void frmUser::showLoginFailed()
{
    m_user->clear();
    m_password->clear();
    m_comment->setText(QStringLiteral("Username and Password do not match.Please re-enter Username and Password"));
    ui::setForeground(m_comment, kRed);
    m_user->setFocus();
}

} // namespace app
