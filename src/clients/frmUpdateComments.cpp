/*
 * Builds the modal dialog that records one contact with a client, then stores it. The constructor
 * copies the InteractionTarget, lays out the controls, fills them from the target and has the
 * dialog delete itself once finished. Add Transaction checks that a status is chosen, then builds
 * a RecordedInteraction and a stamped log block. It stores both through data::addInteraction,
 * which lets the block be prepended to the log it reads. Only after a successful store does it
 * emit interactionRecorded and accept. The first click on the time picker swaps its value for the
 * present time, and only that first click does so.
 */
#include "clients/frmUpdateComments.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/engine/Connection.h"
#include "ui/Failures.h"
#include "ui/ListEntries.h"
#include "ui/LongWork.h"
#include "ui/Look.h"
#include "ui/MessageBox.h"
#include "ui/Pickers.h"
#include "ui/TextBoxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace clients {
namespace {

constexpr quint32 kSilver = 0x00C0C0C0;
constexpr quint32 kCommentBack = 0x00C0E0FF;
constexpr quint32 kLightYellow = 0x00C0FFFF;
constexpr quint32 kDarkLabel = 0x00000040;

// Shared by the follow-up date, follow-up time and status captions so they look alike; the parent
// owns the label and deletes it with the dialog.
QLabel* darkCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(ui::namedFont(QStringLiteral("Microsoft Sans Serif"), 8.25, true));
    ui::setForeground(label, kDarkLabel);
    return label;
}

} // namespace

frmUpdateComments::frmUpdateComments(const core::InteractionTarget& target, QWidget* parent)
    : QDialog(parent), m_target(target)
{
    setObjectName(QStringLiteral("frmUpdateComments"));
    setWindowTitle(QStringLiteral("UPDATE COMMENTS"));
    // A title and a close box only, at a fixed size, so there are no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    ui::setBackground(this, kSilver);
    // Loaded afresh for every use: whichever way it ends, it goes.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    // buildControls must run before load, because load writes into the widgets it creates.
    buildControls();
    load();
}

void frmUpdateComments::buildControls()
{
    auto* lblComments = new QLabel(QStringLiteral("Comments"), this);
    lblComments->setObjectName(QStringLiteral("lblComments"));
    lblComments->setFont(ui::sansBold());
    lblComments->setAlignment(Qt::AlignCenter);

    m_comments = new QPlainTextEdit(this);
    m_comments->setObjectName(QStringLiteral("txtUpdateComments"));
    m_comments->setTabChangesFocus(true);
    ui::setBackground(m_comments, kCommentBack);
    ui::nameControl(m_comments, lblComments);

    auto* lblFollowupon = darkCaption(QStringLiteral("Follow Up Date"), this);
    lblFollowupon->setObjectName(QStringLiteral("lblFollowupon"));
    m_followUpOn = new ui::DatePicker(this, QStringLiteral("dd MMM yyyy"));
    m_followUpOn->setObjectName(QStringLiteral("dtFUO"));
    // This picker always holds a date.
    m_followUpOn->setCheckBoxVisible(false);
    ui::nameControl(m_followUpOn, lblFollowupon);

    auto* lblFUOtime = darkCaption(QStringLiteral("Follow Up Time"), this);
    lblFUOtime->setObjectName(QStringLiteral("lblFUOtime"));
    m_followUpTime = new ui::TimePicker(this, QStringLiteral("h:mm AP"));
    m_followUpTime->setObjectName(QStringLiteral("dtFUOtime"));
    ui::nameControl(m_followUpTime, lblFUOtime);
    // Every click reaches proposePresentTime, which acts only on the first.
    connect(m_followUpTime, &ui::TimePicker::clicked, this, &frmUpdateComments::proposePresentTime);

    auto* lblStatus = darkCaption(QStringLiteral("Status              : "), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("cmbEditStatus"));
    m_status->setEditable(false);
    ui::setSorted(m_status, true);
    ui::setBackground(m_status, kLightYellow);
    ui::nameControl(m_status, lblStatus);

    m_addTransaction = new QPushButton(QStringLiteral("&Add Transaction"), this);
    m_addTransaction->setObjectName(QStringLiteral("cmdNewComment"));
    m_addTransaction->setFont(ui::sansBold());
    // Not auto-default, so taking the focus does not make it the button that Enter presses.
    m_addTransaction->setAutoDefault(false);
    connect(m_addTransaction, &QPushButton::clicked, this, &frmUpdateComments::addTransaction);

    auto* pickers = new QGridLayout;
    pickers->addWidget(lblFollowupon, 0, 0);
    pickers->addWidget(lblFUOtime, 0, 2);
    pickers->addWidget(m_followUpOn, 1, 0);
    pickers->addWidget(m_followUpTime, 1, 2);
    // The empty middle column takes the spare width, which pushes the date to the left and the
    // time to the right.
    pickers->setColumnStretch(1, 1);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(lblStatus);
    // The combo and the trailing stretch share the spare width equally, so the combo grows only
    // part way across.
    statusRow->addWidget(m_status, 1);
    statusRow->addStretch(1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_addTransaction);
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblComments);
    layout->addWidget(m_comments, 1);
    layout->addLayout(pickers);
    layout->addLayout(statusRow);
    layout->addLayout(buttonRow);

    // The dialog is at least the designed size, grows to the layout's hint when the controls need
    // more, and is then fixed.
    const QSize designed(ui::twipsToPixels(7275), ui::twipsToPixels(5340));
    setFixedSize(designed.expandedTo(sizeHint()));
}

// Starts from an empty comment and the target's follow-up date, or today when it has none, plus
// its time. It then fills the statuses over a connection opened for this fill alone.
void frmUpdateComments::load()
{
    m_comments->clear();
    m_followUpOn->setValue(m_target.followUpOn.value_or(core::Clock::today()));
    m_followUpTime->setValue(m_target.followUpTime);
    // A failed read is reported here rather than thrown. If no status ends up selected,
    // addTransaction refuses to store.
    ui::runReportingFailures(this, [this] {
        data::ConnectionScope connection;
        ui::FillStatusList(connection, m_status);
    });
    // This must follow the fill, because it looks for the target's status among the items just
    // loaded.
    ui::SelectComboItem(m_status, m_target.statusText);
}

void frmUpdateComments::proposePresentTime()
{
    // The first click replaces the proposed time by the present one; later clicks are
    // the user adjusting it from there and must not undo that.
    if (m_timeProposed)
        return;
    m_timeProposed = true;
    const QTime now = core::Clock::timeOfDay();
    // Rebuilding the time from hour, minute and second keeps the seconds but drops the
    // milliseconds.
    m_followUpTime->setValue(QTime(now.hour(), now.minute(), now.second()));
}

QString frmUpdateComments::typedComment() const
{
    return ui::boxText(m_comments);
}

void frmUpdateComments::addTransaction()
{
    // The clock is read once, so the change date and the stamp's date and time all come from the
    // same moment.
    const QDateTime now = core::Clock::now();
    const int statusIndex = m_status->currentIndex();
    // An index of -1 means no status is chosen; the dialog stays open with the focus on the status
    // box and nothing is stored.
    if (statusIndex < 0) {
        ui::MessageBox::show(this, QStringLiteral("Please select a status"));
        m_status->setFocus();
        return;
    }

    core::RecordedInteraction recorded;
    recorded.clientId = m_target.clientId;
    recorded.statusText = m_status->currentText();
    // The status id is the item's data, narrowed to qint16 for the record.
    recorded.statusId = static_cast<qint16>(ui::itemData(m_status, statusIndex));
    recorded.followUpOn = m_followUpOn->value();
    recorded.followUpTime = m_followUpTime->value();
    recorded.dateOfChange = now.date();

    // The stamp pairs the signed-in user's name with this moment, in the log's date and time
    // formats.
    const core::LogStamp stamp{data::CurrentUser().userName, core::formatDayMonthName(now.date()),
                               core::formatTimeOfWriting(now.time())};
    const QString block =
        core::interactionBlock(stamp, recorded.statusText, recorded.followUpOn, recorded.followUpTime, typedComment());
    const data::InteractionUpdate update{recorded.clientId, recorded.statusId, recorded.followUpOn,
                                         recorded.followUpTime, recorded.dateOfChange};
    // addInteraction hands the log as stored to the lambda, so the new block goes on top of
    // whatever the database holds at that moment, not of an earlier copy.
    const bool stored = ui::saveReportingFailures(this, [&] {
        const data::ClientWrite written = data::addInteraction(
            update, [&](const QString& storedLog) { return core::prependBlock(block, storedLog); });
        // The record takes the log and versions the write returned, so listeners get what was
        // actually stored.
        recorded.log = written.log;
        recorded.versionBefore = written.versionBefore;
        recorded.version = written.version;
    });
    if (!stored)
        return; // the typed comment stays for another try
    // Emitted before accept, whose finished signal schedules the deletion.
    emit interactionRecorded(recorded);
    accept();
}

} // namespace clients
