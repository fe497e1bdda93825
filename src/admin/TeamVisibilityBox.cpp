/*
 * Offers two exclusive choices for client visibility, reads the stored one when built and writes
 * the chosen one on Apply. Each read and each write opens its own connection and reports a failure
 * to the user. A failed write reloads the setting, so the buttons go back to what is stored.
 */
#include "admin/TeamVisibilityBox.h"

#include "data/clients/ClientVisibility.h"
#include "data/engine/Connection.h"
#include "ui/Failures.h"
#include "ui/MessageBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace admin {

TeamVisibilityBox::TeamVisibilityBox(QWidget* parent) : QWidget(parent)
{
    auto* group = new QGroupBox(QStringLiteral("Who sees which clients"), this);
    // Both radio buttons have the group box as parent, so checking one unchecks the other.
    m_everyone = new QRadioButton(QStringLiteral("&Everyone sees and changes every client"), group);
    m_everyone->setObjectName(QStringLiteral("optEveryone"));
    m_own =
        new QRadioButton(QStringLiteral("&Normal Users see and change only the clients they own and the unowned ones; "
                                        "Administrators see all"),
                         group);
    m_own->setObjectName(QStringLiteral("optOwn"));
    auto* note = new QLabel(QStringLiteral("This holds for every desk of the team at once. On a team server the server "
                                           "itself keeps to it, whatever program a desk uses."),
                            group);
    note->setWordWrap(true);
    m_apply = new QPushButton(QStringLiteral("Appl&y"), group);
    m_apply->setObjectName(QStringLiteral("cmdApplyVisibility"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_everyone);
    groupLayout->addWidget(m_own);
    groupLayout->addWidget(note);
    groupLayout->addWidget(m_apply, 0, Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
    connect(m_apply, &QPushButton::clicked, this, &TeamVisibilityBox::apply);
    // The setting is read at once, so the box opens with the stored choice checked.
    load();
}

void TeamVisibilityBox::load()
{
    // If the read fails, stored keeps this initial value and the Everyone button is checked.
    data::ClientVisibility stored = data::ClientVisibility::Everyone;
    ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        stored = data::readClientVisibility(connection);
    });
    (stored == data::ClientVisibility::Own ? m_own : m_everyone)->setChecked(true);
}

void TeamVisibilityBox::apply()
{
    // Own is stored when its button is checked; any other state stores Everyone.
    const auto chosen = m_own->isChecked() ? data::ClientVisibility::Own : data::ClientVisibility::Everyone;
    const bool stored = ui::runReportingFailures(this, [&] {
        data::ConnectionScope connection;
        data::writeClientVisibility(connection, chosen);
    });
    // On failure the buttons are reset from the database rather than left on the unsaved choice.
    if (stored)
        ui::MessageBox::show(this, QStringLiteral("The team's setting was saved."));
    else
        load();
}

} // namespace admin
