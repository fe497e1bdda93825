#include "search/ResultsWindows.h"

#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "ui/Grid.h"

#include <algorithm>
#include <limits>

namespace search {
namespace {

// Where holding every row starts to cost the desk more than reading windows costs
// the user: at 200,000 clients a whole load takes about a second and some 40 MB on
// the desk, while a window comes in a few milliseconds at any size (bench/README.md).
qint64 g_windowedFrom = 200000;

int asRows(qint64 clients)
{
    return static_cast<int>(std::clamp<qint64>(clients, 0, std::numeric_limits<int>::max()));
}

// Reads the whole result in order for an export, one page ahead of the cells asked for.
class PageReader {
public:
    explicit PageReader(std::unique_ptr<data::ClientResultsPages> pages) : m_pages(std::move(pages)) {}

    QString cell(qint64 row, int column)
    {
        if (column == ResultColumn::Serial)
            return QString::number(row + 1);
        if (row < m_pageStart) {
            m_pages->restart();
            m_page.clear();
            m_pageStart = 0;
            m_ended = false;
        }
        while (row >= m_pageStart + m_page.size() && !m_ended) {
            m_pageStart += m_page.size();
            m_page.clear();
            m_ended = m_pages->next(kPageRows, [this](const data::ClientResultTexts& texts) {
                m_packer.pack(texts, m_page);
            }) < kPageRows;
        }
        if (row >= m_pageStart + m_page.size())
            return {};
        return m_page.cell(static_cast<int>(row - m_pageStart), column);
    }

private:
    static constexpr int kPageRows = 5000;

    std::unique_ptr<data::ClientResultsPages> m_pages;
    ui::PackedRows m_page;
    qint64 m_pageStart = 0;
    bool m_ended = false;
    ResultsRowPacker m_packer;
};

} // namespace

qint64 windowedResultsFrom()
{
    return g_windowedFrom;
}

void setWindowedResultsFrom(qint64 clients)
{
    g_windowedFrom = clients;
}

ResultsWindows::ResultsWindows(ui::Grid* grid, QObject* parent) : QObject(parent), m_grid(grid) {}

ResultsWindows::~ResultsWindows() = default;

bool ResultsWindows::start(const data::ConnectionScope& connection, const data::SearchFilter& filter)
{
    m_count.reset();
    const std::optional<qint64> estimate = data::estimateClientResults(connection, filter);
    if (!estimate || *estimate < g_windowedFrom)
        return false;
    m_filter = filter;
    m_order = {};
    forgetPositions();
    m_clients = *estimate;
    m_counted = false;
    m_grid->gridModel()->showWindowedRows(asRows(m_clients), this);
    m_count = data::ClientResultsCount::start(connection, filter, [this](qint64 clients) {
        QMetaObject::invokeMethod(
            this, [this, clients] { setClients(clients, true); }, Qt::QueuedConnection);
    });
    return true;
}

bool ResultsWindows::isActive() const
{
    return m_grid->gridModel()->isWindowed();
}

bool ResultsWindows::sortBy(int column, bool descending)
{
    if (column == ResultColumn::Serial)
        column = ResultColumn::ClientId; // the order the rows came in
    if (!data::canOrderResultsBy(column))
        return false;
    m_order = {column, descending};
    forgetPositions();
    m_grid->gridModel()->showWindowedRows(asRows(m_clients), this);
    return true;
}

core::ExportTable ResultsWindows::wholeResult(const QStringList& captions, const std::vector<int>& columns)
{
    std::unique_ptr<data::ClientResultsPages> pages;
    {
        const data::ConnectionScope connection;
        if (!m_counted)
            setClients(data::countClientResults(connection, m_filter), true);
        pages = data::ClientResultsPages::open(connection, m_filter, m_order);
    }
    core::ExportTable table;
    table.captions = captions;
    table.rows = m_grid->gridModel()->rowCount(); // less any row deleted since the count
    if (pages) {
        auto reader = std::make_shared<PageReader>(std::move(pages));
        table.cell = [reader, columns](qint64 row, int column) {
            return reader->cell(row, columns[static_cast<std::size_t>(column)]);
        };
        return table;
    }
    // A data source that gives no connection of one's own: the rows are read here, once,
    // for as long as the table is kept.
    auto rows = std::make_shared<ui::PackedRows>();
    {
        const data::ConnectionScope connection;
        data::readClientResultsWindow(connection, m_filter, m_order, std::nullopt, 0, asRows(table.rows),
                                      [&](const data::ClientResultTexts& texts) { m_packer.pack(texts, *rows); });
    }
    table.cell = [rows, columns](qint64 row, int column) {
        const int gridColumn = columns[static_cast<std::size_t>(column)];
        if (gridColumn == ResultColumn::Serial)
            return QString::number(row + 1);
        return row < rows->size() ? rows->cell(static_cast<int>(row), gridColumn) : QString();
    };
    return table;
}

ui::PackedRows ResultsWindows::readRows(int first, int count)
{
    const int total = m_grid->gridModel()->rowCount();
    count = std::min(count, total - first);
    if (count <= 0)
        return {};
    // A window is read after a client already seen where one is known: forward after
    // the client before it, backward (the order turned round) before the client after
    // it, and the last window backward from the end. Only a window far from any read
    // goes from a position, which the server reaches by walking its index.
    data::ResultsOrder order = m_order;
    std::optional<data::ResultsKey> after;
    qint64 skip = first;
    bool backward = false;
    if (const auto before = m_keyBefore.find(first); before != m_keyBefore.end()) {
        after = before->second;
    } else if (const auto next = m_keyAt.find(first + count); next != m_keyAt.end()) {
        backward = true;
        after = next->second;
    } else if (m_counted && first + count == total) {
        backward = true;
        skip = 0;
    }
    if (backward)
        order.descending = !order.descending;
    ui::PackedRows rows;
    std::vector<data::ResultsKey> keys;
    try {
        const data::ConnectionScope connection;
        data::readClientResultsWindow(connection, m_filter, order, after, skip, count,
                                      [&](const data::ClientResultTexts& texts) {
                                          keys.push_back(data::resultsKeyOf(m_order, texts));
                                          m_packer.pack(texts, rows);
                                      });
    } catch (const data::DbError& error) {
        QMetaObject::invokeMethod(
            this, [this, failure = error.message()] { emit readFailed(failure); }, Qt::QueuedConnection);
        return {};
    }
    const int read = rows.size();
    if (backward) {
        std::vector<int> turned(static_cast<std::size_t>(read));
        for (int i = 0; i < read; ++i)
            turned[static_cast<std::size_t>(i)] = read - 1 - i;
        rows.reorder(turned);
        std::reverse(keys.begin(), keys.end());
        // Fewer clients before the one after the window than places: the rows go at the
        // window's end, and its first places stay empty until the rows are read again.
        if (read < count && read > 0) {
            QMetaObject::invokeMethod(
                this, [this] { forgetPositions(); }, Qt::QueuedConnection);
            return rows;
        }
    }
    if (read > 0) {
        m_keyAt[first] = keys.front();
        m_keyBefore[first + read] = keys.back();
    }
    // The result ends before the rows shown (an estimate too high, clients deleted
    // since the count): the grid ends there. The model is answering a read now, so it
    // changes once that is over.
    if (!backward && read < count) {
        QMetaObject::invokeMethod(
            this, [this, end = first + read] { setClients(end, m_counted); }, Qt::QueuedConnection);
    }
    return rows;
}

void ResultsWindows::forgetPositions()
{
    m_keyBefore.clear();
    m_keyAt.clear();
}

void ResultsWindows::setClients(qint64 clients, bool counted)
{
    m_clients = clients;
    m_counted = counted;
    if (isActive())
        m_grid->gridModel()->setWindowedRowCount(asRows(clients));
    emit clientsChanged();
}

} // namespace search
