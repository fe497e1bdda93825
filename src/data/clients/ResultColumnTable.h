#pragma once

#include <array>
#include <string_view>

namespace data {

// The columns of the results grid, in grid order. Everything about a results column
// is written once in kResultColumns below: the statement's select list, the grid's
// layout and headers, the form of its cells and the cells an edit writes back are all
// derived from it, so a column can never land in another column's place.
namespace ResultColumn {
enum : int {
    Blank,
    Serial,
    ClientId,
    ClientName,
    Company,
    Status,
    FollowUpOn,
    DemoScheduledOn,
    DemoGivenOn,
    LastModifiedOn,
    Designation,
    Email,
    Phone,
    City,
    Country,
    ProposalSentOn,
    CompanyType,
    CompanySize,
    FollowUpTime,
    RowVersion,
    Owner,
    Count
};
}

enum class ColumnKind {
    Empty,     // never holds anything
    RowNumber, // the row's number in the order the results arrived
    Text,
    Number,
    Date, // shown dd/mm/yyyy, sorted as a date
    Time, // shown h:mm AM, sorted as a time
};

struct ResultColumnDef {
    int position;                  // the grid column
    std::string_view name;         // for messages and tests
    std::string_view source;       // the select-list expression; empty when not read
    std::string_view header;       // header of a freshly loaded grid
    std::string_view detailHeader; // header once a client is shown; empty keeps it
    int widthTwips;                // 0 hides the column, -1 leaves the grid's default
    ColumnKind kind;
};

using ResultColumnDefs = std::array<ResultColumnDef, ResultColumn::Count>;

inline constexpr ResultColumnDefs kResultColumns{{
    {ResultColumn::Blank, "Blank", "", "", "", 0, ColumnKind::Empty},
    {ResultColumn::Serial, "Serial", "", "Sl", "", 500, ColumnKind::RowNumber},
    {ResultColumn::ClientId, "ClientId", "ClientDetails.ClientID", "ID", "Clientid", 500, ColumnKind::Number},
    {ResultColumn::ClientName, "ClientName", "ClientDetails.ClientName", "Client Name", "Client Name", 2500,
     ColumnKind::Text},
    {ResultColumn::Company, "Company", "ClientDetails.Company", "Company", "Company", 3000, ColumnKind::Text},
    {ResultColumn::Status, "Status", "Status.Status", "Status", "Status", 2500, ColumnKind::Text},
    {ResultColumn::FollowUpOn, "FollowUpOn", "ClientDetails.FollowUpOn", "Follow up on", "Follow up on", 1000,
     ColumnKind::Date},
    {ResultColumn::DemoScheduledOn, "DemoScheduledOn", "ClientDetails.DemoScheduledon", " Demo scheduled on",
     " Demo scheduled on", 0, ColumnKind::Date},
    {ResultColumn::DemoGivenOn, "DemoGivenOn", "ClientDetails.DemoGivenOn", " Give Demo On", " Give Demo On", 0,
     ColumnKind::Date},
    {ResultColumn::LastModifiedOn, "LastModifiedOn", "ClientDetails.LastModifiedOn", "Last Modified On",
     "Last Modified On", 1000, ColumnKind::Date},
    {ResultColumn::Designation, "Designation", "ClientDetails.Designation", " Designation", " Designation", 2000,
     ColumnKind::Text},
    {ResultColumn::Email, "Email", "ClientDetails.Email", " Email id", " Email id", 2000, ColumnKind::Text},
    {ResultColumn::Phone, "Phone", "ClientDetails.Phone", "Phone", "Phone", 2000, ColumnKind::Text},
    {ResultColumn::City, "City", "City.CityName", "City", "City", 1000, ColumnKind::Text},
    {ResultColumn::Country, "Country", "Country.CountryName", "Country", "Country", 1000, ColumnKind::Text},
    {ResultColumn::ProposalSentOn, "ProposalSentOn", "ClientDetails.ProposalSentOn", "Proposal Sent On",
     "Proposal Sent On", 0, ColumnKind::Date},
    {ResultColumn::CompanyType, "CompanyType", "ClientDetails.CompanyType", "Company Type", "Company Type", -1,
     ColumnKind::Text},
    {ResultColumn::CompanySize, "CompanySize", "ClientDetails.CompanySize", "", "Company size", -1, ColumnKind::Text},
    {ResultColumn::FollowUpTime, "FollowUpTime", "ClientDetails.FollowUpTime", "", "", 0, ColumnKind::Time},
    // No column of the grid: the version of the row as read, which a save of the row
    // names so that a change someone made since is noticed. It travels with its row
    // beside the grid's columns (see kGridColumnCount).
    {ResultColumn::RowVersion, "RowVersion", "ClientDetails.RowVersion", "", "", 0, ColumnKind::Number},
    // The user name of the client's owner (empty for nobody), for the details panel.
    {ResultColumn::Owner, "Owner", "logindata.Username", "", "", 0, ColumnKind::Text},
}};

// The grid's columns are those before the row's version; what comes from there on is
// bookkeeping that goes with each row, out of the columns a screen reader announces.
inline constexpr int kGridColumnCount = ResultColumn::RowVersion;
static_assert(ResultColumn::Owner == ResultColumn::Count - 1, "bookkeeping comes after every grid column");

constexpr bool positionsMatchTheTable()
{
    for (int i = 0; i < ResultColumn::Count; ++i) {
        if (kResultColumns[static_cast<std::size_t>(i)].position != i)
            return false;
    }
    return true;
}
static_assert(positionsMatchTheTable(), "each results column sits at its own grid position");

constexpr const ResultColumnDef& resultColumn(int position)
{
    return kResultColumns[static_cast<std::size_t>(position)];
}

} // namespace data
