/*
 * Builds the Options page for the purge period: a spin box and a save button. load fills the box
 * from the database and save writes its value back. Each opens its own connection and reports a
 * failure to the user.
 */
#include "admin/PurgePeriodPage.h"

#include "data/clients/DeletedClients.h"
#include "data/engine/Connection.h"
#include "ui/Failures.h"
#include "ui/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace admin {

PurgePeriodPage::PurgePeriodPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PurgePeriodPage"));
    auto* info = new QLabel(QStringLiteral("Deleted clients can be restored under Tools > Deleted Clients until "
                                           "they are older than this; then they are purged for good, with their "
                                           "history. The period holds for every desk."),
                            this);
    info->setWordWrap(true);
    m_days = new QSpinBox(this);
    m_days->setObjectName(QStringLiteral("spnPurgeDays"));
    // Values are held between 1 and 3650 days, so zero or a negative period cannot be entered.
    m_days->setRange(1, 3650);
    m_days->setSuffix(QStringLiteral(" days"));
    // The default shows until load replaces it with the stored value.
    m_days->setValue(data::kDefaultPurgeDays);
    auto* caption = new QLabel(QStringLiteral("&Keep deleted clients for"), this);
    caption->setBuddy(m_days);
    m_save = new QPushButton(QStringLiteral("Sa&ve Period"), this);
    m_save->setObjectName(QStringLiteral("cmdSavePurgeDays"));
    connect(m_save, &QPushButton::clicked, this, &PurgePeriodPage::save);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(m_days);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(row);
    layout->addWidget(m_save, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void PurgePeriodPage::load()
{
    ui::runReportingFailures(this, [this] {
        data::ConnectionScope connection;
        // If the read fails, the box keeps whatever value it showed before.
        m_days->setValue(data::readPurgePeriodDays(connection));
    });
}

void PurgePeriodPage::save()
{
    const int days = m_days->value();
    const bool saved = ui::runReportingFailures(this, [days] {
        data::ConnectionScope connection;
        data::writePurgePeriodDays(connection, days);
    });
    // The confirmation appears only when the write succeeded; a failure has already been reported
    // by then.
    if (saved)
        ui::MessageBox::show(this, QStringLiteral("Deleted clients are now kept for %1 days.").arg(days));
}

} // namespace admin
