/*
 * A dialog that merges two clients. load reads the account and both clients, builds one row of
 * radio buttons per mergeable column on the first load only, and pre-picks each row's value. Every
 * row's QButtonGroup uses ids 0 and 1 for the two sides, so checkedId names the side picked. merge
 * sends the columns taken from the other client, with both clients' versions, to
 * data::mergeClients, which also joins the two logs under a merge block. If a client changed
 * meanwhile, the dialog says so and reloads both sides. load must succeed before the dialog is
 * shown.
 */
#include "clients/frmMerge.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "core/InteractionLog.h"
#include "core/LogMerge.h"
#include "data/accounts/CurrentAccount.h"
#include "data/accounts/CurrentUser.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "ui/Failures.h"
#include "ui/LongWork.h"
#include "ui/MessageBox.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace clients {
namespace {

// Pairs a stored column name with the caption shown for it.
struct FieldCaption {
    const char* column;
    const char* caption;
};

constexpr FieldCaption kCaptions[] = {
    {"ClientName", "Client name"},
    {"Company", "Company"},
    {"Designation", "Designation"},
    {"Email", "Email"},
    {"Phone", "Phone"},
    {"CompanyType", "Company type"},
    {"CompanySize", "Company size"},
    {"CompanyDescription", "Company description"},
    {"StatusID", "Status"},
    {"City", "City"},
    {"FollowUpOn", "Follow-up date"},
    {"FollowUpTime", "Follow-up time"},
    {"DemoScheduledon", "Demo scheduled on"},
    {"DemoGivenOn", "Demo given on"},
    {"ProposalSentOn", "Proposal sent on"},
    {"OwnerID", "Owner"},
};

// A linear search; a column with no entry is shown under its own name.
QString captionOf(const QString& column)
{
    for (const FieldCaption& field : kCaptions) {
        if (column == QLatin1String(field.column))
            return QLatin1String(field.caption);
    }
    return column;
}

// Row 0 holds the two keep buttons, so the field rows start at row 1. Column 0 holds the captions,
// and columns 1 and 2 hold the two sides.
constexpr int kFirstFieldRow = 1;
constexpr int kCaptionColumn = 0;

} // namespace

frmMerge::frmMerge(qint64 firstId, qint64 secondId, QWidget* parent) : QDialog(parent), m_ids{firstId, secondId}
{
    setObjectName(QStringLiteral("frmMerge"));
    setWindowTitle(QStringLiteral("Merge clients %1 and %2").arg(firstId).arg(secondId));
    // The dialog deletes itself when closed, so callers do not keep it after running it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* fields = new QWidget(this);
    m_rows = new QGridLayout(fields);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(fields);
    scroll->setWidgetResizable(true);
    // The group makes the two keep buttons exclusive, with ids 0 and 1 as in the field rows.
    auto* keepGroup = new QButtonGroup(this);
    for (int side = 0; side < 2; ++side) {
        m_keep[side] = new QRadioButton(fields);
        m_keep[side]->setObjectName(side == 0 ? QStringLiteral("optKeepFirst") : QStringLiteral("optKeepSecond"));
        keepGroup->addButton(m_keep[side], side);
        m_rows->addWidget(m_keep[side], 0, side + 1);
    }
    // The first client is kept by default; frmImport passes the client stored earlier as the
    // first.
    m_keep[0]->setChecked(true);
    auto* note = new QLabel(QStringLiteral("Pick the value to keep in each row. The client kept gets both "
                                           "interaction logs; the other is deleted and can be restored from the "
                                           "deleted clients."),
                            this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    m_merge = buttons->addButton(QStringLiteral("&Merge"), QDialogButtonBox::AcceptRole);
    m_merge->setObjectName(QStringLiteral("cmdMerge"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // The button calls merge rather than accept, and only a successful merge accepts the dialog.
    connect(m_merge, &QPushButton::clicked, this, &frmMerge::merge);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
    resize(760, 520);
}

bool frmMerge::load()
{
    // Asking to merge a client with itself is raised as a DbError, so it is reported like any read
    // failure and load returns false. The account is read before the rows are built, because
    // buildRows needs m_administrator.
    const bool read = ui::runReportingFailures(this, [&] {
        if (m_ids[0] == m_ids[1])
            throw data::DbError(data::DbFailure::Other,
                                QStringLiteral("A client cannot be merged with itself: pick two different clients."));
        data::ConnectionScope connection;
        m_administrator = data::readCurrentAccount(connection).administrator;
        for (int side = 0; side < 2; ++side)
            m_sides[side] = data::readMergeSide(connection, m_ids[side]);
    });
    if (!read)
        return false;
    for (int side = 0; side < 2; ++side)
        m_keep[side]->setText(QStringLiteral("Keep %1").arg(describeClient(side)));
    // Rows are built only on the first successful load. A reload after a concurrent change reuses
    // them and only refreshes the texts and picks.
    if (m_picks.isEmpty())
        buildRows();
    for (auto pick = m_picks.cbegin(); pick != m_picks.cend(); ++pick) {
        const QString& column = pick.key();
        for (int side = 0; side < 2; ++side) {
            const QString text = shownValue(column, m_sides[side].fields.value(column));
            QAbstractButton* button = pick.value()->button(side);
            button->setText(text.isEmpty() ? QStringLiteral("(none)") : text);
            // The tooltip holds the full stored value, which the button's text may shorten.
            button->setToolTip(m_sides[side].fields.value(column));
        }
        // The kept client's value, unless only the other one has a value.
        const int kept = keptSide();
        const bool onlyOther =
            m_sides[kept].fields.value(column).isEmpty() && !m_sides[1 - kept].fields.value(column).isEmpty();
        pick.value()->button(onlyOther ? 1 - kept : kept)->setChecked(true);
    }
    return true;
}

void frmMerge::buildRows()
{
    int row = kFirstFieldRow;
    for (const QString& column : data::mergeableColumns()) {
        // The owner is an administrator's to pick; anyone else keeps the kept one's.
        if (column == QLatin1String("OwnerID") && !m_administrator)
            continue;
        auto* caption = new QLabel(captionOf(column), m_rows->parentWidget());
        m_rows->addWidget(caption, row, kCaptionColumn);
        auto* group = new QButtonGroup(this);
        for (int side = 0; side < 2; ++side) {
            auto* value = new QRadioButton(m_rows->parentWidget());
            value->setObjectName(QStringLiteral("opt%1%2").arg(column).arg(side));
            value->setAccessibleName(QStringLiteral("%1 of %2")
                                         .arg(captionOf(column), side == 0 ? QStringLiteral("the first client")
                                                                           : QStringLiteral("the second client")));
            group->addButton(value, side);
            m_rows->addWidget(value, row, side + 1);
        }
        m_picks.insert(column, group);
        ++row;
    }
    // The stretch below the last field row keeps the rows packed at the top of the scroll area.
    m_rows->setRowStretch(row, 1);
}

QString frmMerge::shownValue(const QString& column, const QString& stored) const
{
    // An empty value stays empty, and load shows it as "(none)".
    if (stored.isEmpty())
        return stored;
    if (column == QLatin1String("FollowUpTime"))
        return core::formatShortTime(QTime::fromString(stored, Qt::ISODate));
    // Any other column whose name ends in "On", in any case, holds an ISO date and is shown with
    // the day and month name; this covers the follow-up, demo and proposal dates.
    if (column.endsWith(QLatin1String("On"), Qt::CaseInsensitive))
        return core::formatDayMonthName(QDate::fromString(stored, Qt::ISODate));
    // A long description shows its first line; the whole text is in the tooltip.
    return stored.section(u'\n', 0, 0).left(80);
}

QString frmMerge::describeClient(int side) const
{
    const data::MergeSide& client = m_sides[side];
    const QString name = client.fields.value(QStringLiteral("ClientName"));
    const QString company = client.fields.value(QStringLiteral("Company"));
    // Gives "client 12 (name, company)", or "client 12 (name)" when the company is empty.
    return QStringLiteral("client %1 (%2)")
        .arg(client.clientId)
        .arg(company.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, company));
}

void frmMerge::keepClient(int side)
{
    // Any side other than 0 selects the second client.
    m_keep[side == 0 ? 0 : 1]->setChecked(true);
}

int frmMerge::keptSide() const
{
    return m_keep[1]->isChecked() ? 1 : 0;
}

// Returns false when the column has no row, as for the owner when the user is not an
// administrator.
bool frmMerge::pickValue(const QString& column, int side)
{
    QRadioButton* button = valueButton(column, side);
    if (!button)
        return false;
    button->setChecked(true);
    return true;
}

QRadioButton* frmMerge::valueButton(const QString& column, int side) const
{
    QButtonGroup* group = m_picks.value(column);
    return group ? qobject_cast<QRadioButton*>(group->button(side)) : nullptr;
}

// Follows the order of data::mergeableColumns. A column without a row is never listed, so its
// value stays the kept client's.
QStringList frmMerge::columnsFromOther() const
{
    QStringList columns;
    const int other = 1 - keptSide();
    for (const QString& column : data::mergeableColumns()) {
        const QButtonGroup* group = m_picks.value(column);
        if (group && group->checkedId() == other)
            columns << column;
    }
    return columns;
}

void frmMerge::merge()
{
    const int kept = keptSide();
    const int other = 1 - kept;
    const QDateTime now = core::Clock::now();
    // The stamp records the current user with the date and the time of writing, and the block put
    // on top of the log names the client being merged away.
    const core::LogStamp stamp{data::CurrentUser().userName, core::formatDayMonthName(now.date()),
                               core::formatTimeOfWriting(now.time())};
    const QString block = core::mergeBlock(stamp, describeClient(other));
    // The versions read at load go with the request, so a client changed since then makes the
    // store raise ClientChangedError instead of merging.
    const data::MergeRequest request{{m_sides[kept].clientId, m_sides[kept].version},
                                     {m_sides[other].clientId, m_sides[other].version},
                                     columnsFromOther(),
                                     now.date()};
    std::optional<QString> changedMeanwhile;
    // The changed-client error is caught inside the lambda, so saveReportingFailures does not
    // report it; it is handled below with its own message and a reload.
    const bool saved = ui::saveReportingFailures(this, [&] {
        try {
            data::mergeClients(request, [&block](const QString& keptLog, const QString& otherLog) {
                return core::prependBlock(block, core::interleaveLogs(keptLog, otherLog));
            });
        } catch (const data::ClientChangedError& changed) {
            changedMeanwhile = changed.message();
        }
    });
    if (changedMeanwhile) {
        ui::MessageBox::show(this, *changedMeanwhile +
                                       QStringLiteral("\n\nBoth clients are shown again as they are stored now; "
                                                      "check the values picked and merge again."));
        // Reloading takes the current versions and redoes every row's pick, so the user's earlier
        // picks are replaced.
        load();
        return;
    }
    if (!saved)
        return;
    // The kept and removed ids are emitted before the dialog closes; frmImport passes them to
    // noteMerge.
    emit merged(request.kept.clientId, request.other.clientId);
    accept();
}

} // namespace clients
