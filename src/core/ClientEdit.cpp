/*
 * Turns what the details panel holds at Update Details into the three things a save needs: the log
 * block, the database update and the grid cells to rewrite.
 */
#include "core/ClientEdit.h"

#include "core/Formats.h"

namespace core {

// Built once, on the first call, and shared by reference afterwards.
const std::vector<BoxColumn>& typedChangeColumns()
{
    static const std::vector<BoxColumn> columns{
        {"txtEditClientname", ResultColumn::ClientName},
        {"txtEditCompany", ResultColumn::Company},
        {"txtEditDesignation", ResultColumn::Designation},
        {"txtEditEmailid", ResultColumn::Email},
        {"txtEditPhone", ResultColumn::Phone},
        {"txtEditCompanytype", ResultColumn::CompanyType},
        {"txtEditCompanysize", ResultColumn::CompanySize},
    };
    return columns;
}

QString followUpAtEditText(const std::optional<QDate>& followUpOn)
{
    // An absent date gives the empty text, which is what a client with no date at edit start is
    // compared against.
    return followUpOn ? followUpOn->toString(Qt::ISODate) : QString();
}

bool followUpChangeDue(const std::optional<QDate>& followUpOn, const QString& followUpAtEdit)
{
    // A cleared date is never logged, even when one was held at edit start. Only a present date
    // whose ISO text differs from the kept text counts.
    return followUpOn && followUpAtEditText(followUpOn) != followUpAtEdit;
}

QString updateLogBlock(const LogStamp& stamp, const PanelValues& panel, const QString& followUpAtEdit)
{
    if (!followUpChangeDue(panel.followUpOn, followUpAtEdit))
        return QString();
    return followUpChangeBlock(stamp, panel.statusText, core::formatDayMonthName(panel.followUpOn));
}

data::ClientDetailsUpdate detailsUpdate(const PanelValues& panel, const QDate& today)
{
    data::ClientDetailsUpdate update;
    update.clientId = panel.clientId;
    update.shownVersion = panel.shownVersion;
    update.clientName = panel.clientName;
    // Ids of 0 or less fall back to the defaults, so a panel with statusId 0 saves
    // kDefaultStatusId and cityId 0 saves kDefaultCityId.
    update.statusId = panel.statusId > 0 ? panel.statusId : kDefaultStatusId;
    update.cityId = panel.cityId > 0 ? panel.cityId : kDefaultCityId;
    update.email = panel.email;
    update.phone = panel.phone;
    update.company = panel.company;
    update.companyType = panel.companyType;
    update.companySize = panel.companySize;
    update.designation = panel.designation;
    update.companyDescription = panel.companyDescription;
    update.followUpOn = panel.followUpOn;
    update.followUpTime = panel.followUpTime;
    update.lastModifiedOn = today;
    return update;
}

GridCells gridCellsAfterUpdate(const PanelValues& panel, const QDate& today)
{
    GridCells cells{
        {ResultColumn::ClientName, panel.clientName},
        {ResultColumn::Email, panel.email},
        {ResultColumn::Phone, panel.phone},
        {ResultColumn::Company, panel.company},
        {ResultColumn::CompanyType, panel.companyType},
        {ResultColumn::CompanySize, panel.companySize},
        {ResultColumn::Designation, panel.designation},
    };
    // Follow-up cells are listed only when a value is present, so a cleared date or time adds no
    // cell for that column.
    if (panel.followUpOn)
        cells.push_back({ResultColumn::FollowUpOn, core::formatDayFirst(panel.followUpOn)});
    if (panel.followUpTime)
        cells.push_back({ResultColumn::FollowUpTime, core::formatShortTime(panel.followUpTime)});
    // Last-modified and status are always listed; the date matches the lastModifiedOn that
    // detailsUpdate sets from the same today.
    cells.push_back({ResultColumn::LastModifiedOn, core::formatDayFirst(today)});
    cells.push_back({ResultColumn::Status, panel.statusText});
    return cells;
}

} // namespace core
