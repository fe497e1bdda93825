#include "search/ResultsGrid.h"

#include "core/Formats.h"
#include "data/Values.h"
#include "ui/Grid.h"
#include "ui/PackedRows.h"

#include <QFontMetrics>

namespace search {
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

namespace {

// Turns the stored texts of one results row into the grid's cells. Dates and times
// in the stored ISO form are rewritten byte by byte; anything else goes the slow way
// through the general readers.
class CellWriter {
public:
    void write(const data::ClientResultTexts& r, int serial, QByteArrayView* cells)
    {
        namespace F = data::ResultField;
        m_serial = QByteArray::number(serial);
        cells[ResultCol::Blank] = {};
        cells[ResultCol::Serial] = m_serial;
        cells[ResultCol::ClientId] = r[F::ClientId];
        cells[ResultCol::ClientName] = r[F::ClientName];
        cells[ResultCol::Company] = r[F::Company];
        cells[ResultCol::Status] = r[F::Status];
        cells[ResultCol::FollowUpOn] = dayFirst(r[F::FollowUpOn], m_followUp);
        cells[ResultCol::DemoScheduledOn] = isoDate(r[F::DemoScheduledOn], m_demoScheduled);
        cells[ResultCol::DemoGivenOn] = isoDate(r[F::DemoGivenOn], m_demoGiven);
        cells[ResultCol::LastModifiedOn] = dayFirst(r[F::LastModifiedOn], m_lastModified);
        cells[ResultCol::Designation] = r[F::Designation];
        cells[ResultCol::Email] = r[F::Email];
        cells[ResultCol::Phone] = r[F::Phone];
        cells[ResultCol::City] = r[F::CityName];
        cells[ResultCol::Country] = r[F::CountryName];
        cells[ResultCol::ProposalSentOn] = isoDate(r[F::ProposalSentOn], m_proposal);
        cells[ResultCol::CompanyType] = r[F::CompanyType];
        cells[ResultCol::CompanySize] = r[F::CompanySize];
        cells[ResultCol::FollowUpTime] = shortTime(r[F::FollowUpTime], m_time);
    }

private:
    static bool digits(QByteArrayView v, qsizetype from, qsizetype count)
    {
        for (qsizetype i = from; i < from + count; ++i) {
            if (v[i] < '0' || v[i] > '9')
                return false;
        }
        return true;
    }
    static bool isIsoDate(QByteArrayView v)
    {
        return v.size() >= 10 && digits(v, 0, 4) && v[4] == '-' && digits(v, 5, 2) && v[7] == '-' && digits(v, 8, 2) &&
               (v.size() == 10 || v[10] == ' ' || v[10] == 'T');
    }
    static std::optional<QDate> slowDate(QByteArrayView v) { return data::toDate(QString::fromUtf8(v)); }

    QByteArrayView isoDate(QByteArrayView v, QByteArray& buffer)
    {
        if (v.isEmpty())
            return {};
        if (isIsoDate(v))
            return v.first(10);
        const auto date = slowDate(v);
        buffer = date ? date->toString(Qt::ISODate).toLatin1() : QByteArray();
        return buffer;
    }

    QByteArrayView dayFirst(QByteArrayView v, QByteArray& buffer)
    {
        if (v.isEmpty())
            return {};
        if (isIsoDate(v)) {
            buffer.resize(10);
            char* out = buffer.data();
            const char* in = v.data();
            const char shuffled[10] = {in[8], in[9], '/', in[5], in[6], '/', in[0], in[1], in[2], in[3]};
            std::copy(shuffled, shuffled + 10, out);
            return buffer;
        }
        buffer = core::formatDayFirst(slowDate(v)).toLatin1();
        return buffer;
    }

    QByteArrayView shortTime(QByteArrayView v, QByteArray& buffer)
    {
        if (v.isEmpty())
            return {};
        // "HH:mm:ss" or "HH:mm", possibly after a date part.
        QByteArrayView t = v;
        if (t.size() > 11 && isIsoDate(t))
            t = t.sliced(11);
        if (t.size() >= 5 && digits(t, 0, 2) && t[2] == ':' && digits(t, 3, 2)) {
            const int hour = (t[0] - '0') * 10 + (t[1] - '0');
            if (hour < 24) {
                const int shown = hour % 12 == 0 ? 12 : hour % 12;
                buffer = QByteArray::number(shown);
                buffer += ':';
                buffer += t.sliced(3, 2);
                buffer += hour < 12 ? " AM" : " PM";
                return buffer;
            }
        }
        buffer = core::formatShortTime(data::toTime(QString::fromUtf8(v))).toLatin1();
        return buffer;
    }

    QByteArray m_serial, m_followUp, m_demoScheduled, m_demoGiven, m_lastModified, m_proposal, m_time;
};

} // namespace

int loadResults(ui::Grid* grid, const data::SearchFilter& filter)
{
    // Rows go straight into packed storage: a million results must not live as
    // millions of separate strings.
    ui::PackedRows rows;
    CellWriter writer;
    QByteArrayView cells[ResultCol::Count];
    data::readClientResults(filter, [&](const data::ClientResultTexts& row) {
        writer.write(row, rows.size() + 1, cells);
        rows.append(cells, ResultCol::Count);
    });
    const int count = rows.size();
    grid->gridModel()->resetRows(std::move(rows));
    return count;
}

std::optional<QDate> readGridDate(const QString& cell)
{
    if (const auto dayFirst = core::parseDayFirst(cell))
        return dayFirst;
    const QDate iso = QDate::fromString(cell.trimmed(), Qt::ISODate);
    return iso.isValid() ? std::optional<QDate>(iso) : std::nullopt;
}

std::optional<QTime> readGridTime(const QString& cell)
{
    return core::parseShortTime(cell);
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
