#include "search/ResultsGrid.h"

#include "ui/Formats.h"
#include "ui/Grid.h"
#include "ui/PackedRows.h"

#include <QFontMetrics>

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
    // Desktop fonts run wider than the ones the widths were chosen for: a visible
    // column is never narrower than its longest header or a full date or number.
    const QFontMetrics metrics(grid->font());
    const auto widen = [&](int col, const QStringList& samples) {
        int needed = 0;
        for (const QString& sample : samples)
            needed = std::max(needed, metrics.horizontalAdvance(sample) + 16);
        if (!grid->isColumnHidden(col) && grid->columnWidth(col) < needed)
            grid->setColumnWidth(col, needed);
    };
    widen(Serial, {QStringLiteral("0000000")});
    widen(ClientId, {QStringLiteral("Clientid"), QStringLiteral("0000000")});
    widen(FollowUpOn, {QStringLiteral("Follow up on"), QStringLiteral("00/00/0000")});
    widen(LastModifiedOn, {QStringLiteral("Last Modified On"), QStringLiteral("00/00/0000")});
    widen(City, {QStringLiteral("City")});
    widen(Country, {QStringLiteral("Country")});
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

void writeResultCells(const data::ClientResultRow& r, int serial, QString* cells)
{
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
}

QStringList resultCells(const data::ClientResultRow& row, int serial)
{
    QStringList cells(ResultCol::Count);
    writeResultCells(row, serial, cells.data());
    return cells;
}

int loadResults(ui::Grid* grid, const data::SearchFilter& filter)
{
    // Rows go straight into packed storage: a million results must not live as
    // millions of separate strings.
    ui::PackedRows rows;
    QString cells[ResultCol::Count];
    data::readClientResults(filter, [&](const data::ClientResultRow& row) {
        writeResultCells(row, rows.size() + 1, cells);
        rows.append(cells, ResultCol::Count);
    });
    const int count = rows.size();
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
