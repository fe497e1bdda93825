#include "search/ResultsGrid.h"

#include "ui/Formats.h"
#include "ui/Grid.h"

namespace search {
namespace {

QString isoDate(const std::optional<QDate>& date)
{
    return date ? date->toString(Qt::ISODate) : QString();
}

} // namespace

ResultsScreenState& resultsScreenState()
{
    static ResultsScreenState state;
    return state;
}

void setUpResultsGrid(ui::Grid* grid)
{
    using namespace ResultCol;
    grid->setCols(Count);
    grid->setRows(1);
    const std::pair<int, int> widths[] = {{Blank, 0},          {FollowUpTime, 0},      {Serial, 500},
                                          {ClientId, 500},     {ClientName, 2500},     {Status, 2500},
                                          {FollowUpOn, 1000},  {DemoScheduledOn, 0},   {DemoGivenOn, 0},
                                          {ProposalSentOn, 0}, {LastModifiedOn, 1000}, {Designation, 2000},
                                          {Email, 2000},       {Phone, 2000},          {City, 1000},
                                          {Country, 1000},     {Company, 3000}};
    for (const auto& [col, twips] : widths)
        grid->setColWidthTwips(col, twips);
    for (int col : {FollowUpOn, DemoScheduledOn, DemoGivenOn, LastModifiedOn, ProposalSentOn})
        grid->setColumnSortKind(col, ui::Grid::SortKind::DayFirstDate);
    grid->setColumnSortKind(FollowUpTime, ui::Grid::SortKind::Time);

    const std::pair<int, const char*> headers[] = {{Serial, "Sl"},
                                                   {ClientId, "ID"},
                                                   {ClientName, "Client Name"},
                                                   {Company, "Company"},
                                                   {Status, "Status"},
                                                   {FollowUpOn, "Follow up on"},
                                                   {DemoScheduledOn, " Demo scheduled on"},
                                                   {DemoGivenOn, " Give Demo On"},
                                                   {LastModifiedOn, "Last Modified On"},
                                                   {Designation, " Designation"},
                                                   {Email, " Email id"},
                                                   {Phone, "Phone"},
                                                   {City, "City"},
                                                   {Country, "Country"},
                                                   {ProposalSentOn, "Proposal Sent On"},
                                                   {CompanyType, "Company Type"}};
    for (const auto& [col, text] : headers)
        grid->setTextMatrix(0, col, QString::fromLatin1(text));
}

void writeDetailHeaders(ui::Grid* grid)
{
    using namespace ResultCol;
    const std::pair<int, const char*> headers[] = {{ClientId, "Clientid"},
                                                   {ClientName, "Client Name"},
                                                   {Status, "Status"},
                                                   {FollowUpOn, "Follow up on"},
                                                   {DemoScheduledOn, " Demo scheduled on"},
                                                   {DemoGivenOn, " Give Demo On"},
                                                   {ProposalSentOn, "Proposal Sent On"},
                                                   {LastModifiedOn, "Last Modified On"},
                                                   {Designation, " Designation"},
                                                   {Email, " Email id"},
                                                   {Phone, "Phone"},
                                                   {City, "City"},
                                                   {Country, "Country"},
                                                   {Company, "Company"},
                                                   {CompanyType, "Company Type"},
                                                   {CompanySize, "Company size"}};
    for (const auto& [col, text] : headers)
        grid->setTextMatrix(0, col, QString::fromLatin1(text));
}

QStringList resultCells(const data::ClientResultRow& r, int serial)
{
    QStringList cells(ResultCol::Count);
    cells[ResultCol::Serial] = QString::number(serial);
    cells[ResultCol::ClientId] = QString::number(r.clientId);
    cells[ResultCol::ClientName] = r.clientName;
    cells[ResultCol::Company] = r.company;
    cells[ResultCol::Status] = r.status;
    cells[ResultCol::FollowUpOn] = ui::formatDayFirst(r.followUpOn);
    cells[ResultCol::DemoScheduledOn] = isoDate(r.demoScheduledOn);
    cells[ResultCol::DemoGivenOn] = isoDate(r.demoGivenOn);
    cells[ResultCol::LastModifiedOn] = ui::formatDayFirst(r.lastModifiedOn);
    cells[ResultCol::Designation] = r.designation;
    cells[ResultCol::Email] = r.email;
    cells[ResultCol::Phone] = r.phone;
    cells[ResultCol::City] = r.cityName;
    cells[ResultCol::Country] = r.countryName;
    cells[ResultCol::ProposalSentOn] = isoDate(r.proposalSentOn);
    cells[ResultCol::CompanyType] = r.companyType;
    cells[ResultCol::CompanySize] = r.companySize;
    cells[ResultCol::FollowUpTime] = ui::formatShortTime(r.followUpTime);
    return cells;
}

int loadResults(ui::Grid* grid, const data::SearchFilter& filter)
{
    std::vector<QStringList> rows;
    data::readClientResults(filter, [&](const data::ClientResultRow& row) {
        rows.push_back(resultCells(row, static_cast<int>(rows.size()) + 1));
    });
    const int count = static_cast<int>(rows.size());
    grid->gridModel()->resetRows(std::move(rows));
    return count;
}

std::optional<QDate> readGridDate(const QString& cell)
{
    if (const auto dayFirst = ui::parseDayFirst(cell))
        return dayFirst;
    const QDate iso = QDate::fromString(cell.trimmed(), Qt::ISODate);
    return iso.isValid() ? std::optional<QDate>(iso) : std::nullopt;
}

std::optional<QTime> readGridTime(const QString& cell)
{
    return ui::parseShortTime(cell);
}

int findClientRow(const ui::Grid* grid, const QString& clientId)
{
    if (clientId.isEmpty())
        return 0;
    const int rows = grid->rows();
    for (int row = 1; row < rows; ++row) {
        if (grid->textMatrix(row, ResultCol::ClientId) == clientId)
            return row;
    }
    return 0;
}

} // namespace search
